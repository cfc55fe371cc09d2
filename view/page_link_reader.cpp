#include "view/page_link_reader.h"

#include "engine/document.h"
#include "engine/error.h"

#include <optional>

namespace view {

PageLinkReader::PageLinkReader(const QString& path, engine::Secret password, Deliver deliver)
    : deliver_(std::move(deliver)),
      thread_([this, path, password = std::move(password)]() mutable { run(path, std::move(password)); }) {}

PageLinkReader::~PageLinkReader() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
        wanted_.clear();
    }
    opening_.cancel();
    wake_.notify_all();
    thread_.join();
}

void PageLinkReader::want(std::vector<int> pages) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        wanted_ = std::move(pages);
    }
    wake_.notify_all();
}

void PageLinkReader::run(QString path, engine::Secret password) {
    // The document, and every MuPDF object of it, lives and goes on this thread.
    std::optional<engine::Document> doc;
    engine::WorkProgress work;
    work.cancel = &opening_;
    const engine::WorkScope scope(work);
    const engine::ReadingOnly reading;
    try {
        doc.emplace(engine::Document::open(path));
        if (doc->needs_password())
            doc->authenticate(password);
        password = engine::Secret();
        doc->page_count();
    } catch (const std::exception&) {
        // A document the view could open and this copy cannot: its pages simply have no links.
        doc.reset();
    }
    while (true) {
        int page = -1;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return stop_ || !wanted_.empty(); });
            if (stop_)
                break;
            page = wanted_.front();
            wanted_.erase(wanted_.begin());
        }
        std::vector<engine::PageLink> links;
        if (doc) {
            try {
                links = engine::page_links(*doc, page);
            } catch (const std::exception&) {
                // A page whose annotations cannot be read has no links to follow.
            }
        }
        std::lock_guard<std::mutex> hold(lock_);
        if (stop_)
            break;
        deliver_(page, std::move(links));
    }
}

const engine::PageLink* link_at(const std::vector<engine::PageLink>& links, const QPointF& point) {
    for (auto it = links.rbegin(); it != links.rend(); ++it)
        if (it->area.normalized().contains(point))
            return &*it;
    return nullptr;
}

} // namespace view
