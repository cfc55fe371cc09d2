#include "view/page_measurer.h"

#include "engine/document.h"
#include "engine/error.h"
#include "view/retired_threads.h"

PageMeasurer::PageMeasurer(const QString& path, engine::Secret password, Measured measured,
                           std::shared_ptr<const std::vector<int>> numbers)
    : shared_(std::make_shared<Shared>()) {
    shared_->measured = std::move(measured);
    // The thread takes its own deep copy of the path: nothing of the caller's is shared with it.
    QString own_path(path.data(), path.size());
    thread_ = std::thread([shared = shared_, own_path = std::move(own_path),
                           own_password = std::move(password), numbers = std::move(numbers)]() mutable {
        engine::WorkProgress work;
        work.cancel = &shared->stop;
        const engine::WorkScope scope(work);
        std::vector<QRectF> bounds;
        // The copy only measures: it reads no more than the page objects, a few thousand at a time.
        const engine::ReadingOnly reading;
        try {
            engine::Document doc = engine::Document::open(own_path);
            if (doc.needs_password())
                doc.authenticate(own_password);
            if (numbers)
                doc.take_pages(*numbers);
            bounds = doc.page_bounds();
        } catch (const std::exception&) {
            // The first page's size stands for the pages that cannot be measured.
            bounds.clear();
        }
        own_password.clear();
        const std::lock_guard hold(shared->lock);
        if (shared->measured)
            shared->measured(std::move(bounds));
    });
}

PageMeasurer::~PageMeasurer() {
    shared_->stop.cancel();
    {
        const std::lock_guard hold(shared_->lock);
        shared_->measured = nullptr;
    }
    view::retire_thread(std::move(thread_));
}
