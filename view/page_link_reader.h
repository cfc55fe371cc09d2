#pragma once
// The links of the pages near the view, read away from the user-interface thread.

#include "engine/link_target.h"
#include "engine/secret.h"
#include "engine/work_progress.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace view {

// Reads the links of the pages it is asked for, one page at a time, on a thread of its own with
// its own open copy of the PDF at a path. Each page's links go to `deliver`, called on the
// reader's thread. Destroying the reader waits for the page being read (links are read from the
// page's annotations, never its contents) and delivers nothing more.
class PageLinkReader {
public:
    using Deliver = std::function<void(int page, std::vector<engine::PageLink> links)>;
    // The password only unlocks the reader's copy.
    PageLinkReader(const QString& path, engine::Secret password, Deliver deliver);
    ~PageLinkReader();
    PageLinkReader(const PageLinkReader&) = delete;
    PageLinkReader& operator=(const PageLinkReader&) = delete;

    // The pages whose links are wanted now, nearest first; replaces the pages asked before that
    // have not been read yet.
    void want(std::vector<int> pages);

private:
    void run(QString path, engine::Secret password);

    Deliver deliver_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<int> wanted_;
    bool stop_ = false;
    // Stops the opening of the reader's copy, so a document left for another never holds the
    // window while a long page tree is read.
    engine::CancelSwitch opening_;
    std::thread thread_;
};

// The link of `links` whose area holds `point` (points from the page's top-left corner), the
// last one listed where several overlap, as a viewer draws the last one on top; null for none.
const engine::PageLink* link_at(const std::vector<engine::PageLink>& links, const QPointF& point);

} // namespace view
