#pragma once
// The links of the pages near the view, read away from the user-interface thread.

#include "engine/link_target.h"
#include "engine/secret.h"
#include "engine/work_progress.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace view {

// Reads the links of the pages it is asked for, one page at a time, on a thread of its own with
// its own open copy of the PDF at a path. Each page's links go to `deliver`, called on the
// reader's thread. Destroying the reader delivers nothing more and never waits: the thread is
// let go to end on its own, since its copy of a long document may still be opening or going.
class PageLinkReader {
public:
    using Deliver = std::function<void(int page, std::vector<engine::PageLink> links)>;
    // The password only unlocks the reader's copy.
    // `numbers`, when given, are the pages as the view's copy read them (engine::Document::take_pages).
    PageLinkReader(const QString& path, engine::Secret password, Deliver deliver,
                   std::shared_ptr<const std::vector<int>> numbers = nullptr);
    ~PageLinkReader();
    PageLinkReader(const PageLinkReader&) = delete;
    PageLinkReader& operator=(const PageLinkReader&) = delete;

    // The pages whose links are wanted now, nearest first; replaces the pages asked before that
    // have not been read yet.
    void want(std::vector<int> pages);

private:
    // What the reader's thread shares with the reader, kept alive by the thread after the reader.
    struct Shared {
        Deliver deliver;
        std::mutex lock;
        std::condition_variable wake;
        std::vector<int> wanted;
        bool stop = false;
        // Stops the opening of the reader's copy of a document left for another.
        engine::CancelSwitch opening;
    };
    static void run(const std::shared_ptr<Shared>& shared, QString path, engine::Secret password,
                    std::shared_ptr<const std::vector<int>> numbers);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

// The link of `links` whose area holds `point` (points from the page's top-left corner), the
// last one listed where several overlap, as a viewer draws the last one on top; null for none.
const engine::PageLink* link_at(const std::vector<engine::PageLink>& links, const QPointF& point);

} // namespace view
