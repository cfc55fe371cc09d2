#include "view/page_items_reader.h"

#include "engine/document.h"
#include "engine/error.h"
#include "view/retired_threads.h"

#include <optional>

namespace view {

PageItemsReader::PageItemsReader(const QString& path, engine::Secret password, Deliver deliver,
                                 Scripts scripts, std::shared_ptr<const std::vector<int>> numbers)
    : shared_(std::make_shared<Shared>()) {
    shared_->deliver = std::move(deliver);
    shared_->scripts = std::move(scripts);
    // The thread takes its own deep copy of the path: nothing of the caller's is shared with it.
    QString own_path(path.data(), path.size());
    thread_ = std::thread([shared = shared_, own_path = std::move(own_path), password = std::move(password),
                           numbers = std::move(numbers)]() mutable {
        run(shared, std::move(own_path), std::move(password), std::move(numbers));
    });
}

PageItemsReader::~PageItemsReader() {
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->stop = true;
        shared_->wanted.clear();
        // Whatever the callbacks hold goes with the reader, not with its thread.
        shared_->deliver = nullptr;
        shared_->scripts = nullptr;
        // Told while the lock is held, so the thread cannot end and take the shared state with it
        // while it is being told.
        shared_->wake.notify_all();
    }
    shared_->opening.cancel();
    retire_thread(std::move(thread_));
}

void PageItemsReader::want(std::vector<int> pages) {
    {
        std::lock_guard<std::mutex> hold(shared_->lock);
        shared_->wanted = std::move(pages);
        shared_->wake.notify_all();
    }
}

void PageItemsReader::run(const std::shared_ptr<Shared>& shared, QString path, engine::Secret password,
                          std::shared_ptr<const std::vector<int>> numbers) {
    // The document, and every MuPDF object of it, lives and goes on this thread.
    std::optional<engine::Document> doc;
    engine::WorkProgress work;
    work.cancel = &shared->opening;
    const engine::WorkScope scope(work);
    const engine::ReadingOnly reading;
    bool scripts = false;
    try {
        doc.emplace(engine::Document::open(path));
        if (doc->needs_password())
            doc->authenticate(password);
        password = engine::Secret();
        if (numbers)
            doc->take_pages(*numbers);
        doc->page_count();
        scripts = engine::form_has_scripts(*doc);
    } catch (const std::exception&) {
        // A document the view could open and this copy cannot: its pages have nothing to select
        // or fill.
        doc.reset();
    }
    {
        std::lock_guard<std::mutex> hold(shared->lock);
        if (shared->stop)
            return;
        shared->scripts(scripts);
    }
    while (true) {
        int page = -1;
        {
            std::unique_lock<std::mutex> hold(shared->lock);
            shared->wake.wait(hold, [&] { return shared->stop || !shared->wanted.empty(); });
            if (shared->stop)
                break;
            page = shared->wanted.front();
            shared->wanted.erase(shared->wanted.begin());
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
        std::lock_guard<std::mutex> hold(shared->lock);
        if (shared->stop)
            break;
        shared->deliver(page, std::move(items));
    }
}

} // namespace view
