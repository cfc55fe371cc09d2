#include "view/page_items_reader.h"

#include "engine/document.h"
#include "engine/error.h"

#include <optional>

namespace view {

PageItemsReader::PageItemsReader(const QString& path, engine::Secret password, Deliver deliver,
                                 Scripts scripts)
    : deliver_(std::move(deliver)), scripts_(std::move(scripts)),
      thread_([this, path, password = std::move(password)]() mutable { run(path, std::move(password)); }) {}

PageItemsReader::~PageItemsReader() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
        wanted_.clear();
    }
    opening_.cancel();
    wake_.notify_all();
    thread_.join();
}

void PageItemsReader::want(std::vector<int> pages) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        wanted_ = std::move(pages);
    }
    wake_.notify_all();
}

void PageItemsReader::run(QString path, engine::Secret password) {
    // The document, and every MuPDF object of it, lives and goes on this thread.
    std::optional<engine::Document> doc;
    engine::WorkProgress work;
    work.cancel = &opening_;
    const engine::WorkScope scope(work);
    const engine::ReadingOnly reading;
    bool scripts = false;
    try {
        doc.emplace(engine::Document::open(path));
        if (doc->needs_password())
            doc->authenticate(password);
        password = engine::Secret();
        doc->page_count();
        scripts = engine::form_has_scripts(*doc);
    } catch (const std::exception&) {
        // A document the view could open and this copy cannot: its pages have nothing to select.
        doc.reset();
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stop_)
            return;
        scripts_(scripts);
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
        PageItems items;
        if (doc) {
            try {
                items.annotations = engine::page_annotations(*doc, page);
            } catch (const std::exception&) {
                // A page whose annotations cannot be read has none to select.
            }
            try {
                items.widgets = engine::page_widgets(*doc, page);
            } catch (const std::exception&) {
            }
        }
        std::lock_guard<std::mutex> hold(lock_);
        if (stop_)
            break;
        deliver_(page, std::move(items));
    }
}

} // namespace view
