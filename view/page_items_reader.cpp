#include "view/page_items_reader.h"

#include "engine/document.h"
#include "engine/error.h"

namespace view {

PageItemsReader::PageItemsReader(Deliver deliver, Scripts scripts)
    : deliver_(std::move(deliver)), scripts_(std::move(scripts)),
      opening_(std::make_shared<engine::CancelSwitch>()), thread_([this] { run(); }) {}

PageItemsReader::~PageItemsReader() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
        wanted_.clear();
        opening_->cancel();
    }
    wake_.notify_all();
    thread_.join();
}

void PageItemsReader::open(const QString& path, engine::Secret password, quint64 serial) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        opening_->cancel();
        opening_ = std::make_shared<engine::CancelSwitch>();
        next_ = Request{path, std::move(password), serial};
        wanted_.clear();
    }
    wake_.notify_all();
}

void PageItemsReader::want(std::vector<int> pages) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        wanted_ = std::move(pages);
    }
    wake_.notify_all();
}

void PageItemsReader::run() {
    // The document, and every MuPDF object of it, lives and goes on this thread.
    std::optional<engine::Document> doc;
    quint64 serial = 0;
    const engine::ReadingOnly reading;
    while (true) {
        std::optional<Request> request;
        std::shared_ptr<engine::CancelSwitch> cancel;
        int page = -1;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return stop_ || next_ || !wanted_.empty(); });
            if (stop_)
                break;
            if (next_) {
                request = std::move(next_);
                next_.reset();
                cancel = opening_;
            } else {
                page = wanted_.front();
                wanted_.erase(wanted_.begin());
            }
        }
        if (request) {
            doc.reset();
            serial = request->serial;
            if (request->path.isEmpty())
                continue;
            bool scripts = false;
            try {
                engine::WorkProgress work;
                work.cancel = cancel.get();
                const engine::WorkScope scope(work);
                doc.emplace(engine::Document::open(request->path));
                if (doc->needs_password())
                    doc->authenticate(request->password);
                doc->page_count();
                scripts = engine::form_has_scripts(*doc);
            } catch (const std::exception&) {
                // A document the view could open and this copy cannot: its pages have nothing to
                // select or fill.
                doc.reset();
            }
            request.reset(); // its password too
            std::lock_guard<std::mutex> hold(lock_);
            if (stop_)
                break;
            if (!next_)
                scripts_(serial, scripts);
            continue;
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
        if (!next_)
            deliver_(serial, page, std::move(items));
    }
}

} // namespace view
