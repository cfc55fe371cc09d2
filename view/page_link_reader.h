#pragma once
// The links of the pages near the view, read away from the user-interface thread.

#include "engine/link_target.h"
#include "engine/secret.h"
#include "view/page_reader.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace view {

// Reads the links of the pages it is asked for, one page at a time, on a thread of its own with
// its own open copy of the PDF at a path (a PageReader). Each page's links go to `deliver`, called
// on the reader's thread. Destroying the reader delivers nothing more and never waits.
class PageLinkReader {
public:
    using Deliver = std::function<void(int page, std::vector<engine::PageLink> links)>;
    // The password only unlocks the reader's copy. `numbers`, when given, are the pages as the
    // view's copy read them (engine::Document::take_pages).
    PageLinkReader(const QString& path, engine::Secret password, Deliver deliver,
                   std::shared_ptr<const std::vector<int>> numbers = nullptr);

    // The pages whose links are wanted now, nearest first; replaces the pages asked before that
    // have not been read yet.
    void want(std::vector<int> pages) { reader_.want(std::move(pages)); }

private:
    PageReader reader_;
};

// The link of `links` whose area holds `point` (points from the page's top-left corner), the
// last one listed where several overlap, as a viewer draws the last one on top; null for none.
const engine::PageLink* link_at(const std::vector<engine::PageLink>& links, const QPointF& point);

} // namespace view
