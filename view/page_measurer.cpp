#include "view/page_measurer.h"

#include "engine/document.h"
#include "engine/error.h"

PageMeasurer::PageMeasurer(const QString& path, engine::Secret password, Measured measured) {
    // The thread takes its own deep copy of the path: nothing of the caller's is shared with it.
    QString own_path(path.data(), path.size());
    thread_ = std::thread([this, own_path = std::move(own_path), own_password = std::move(password),
                           measured = std::move(measured)]() mutable {
        engine::WorkProgress work;
        work.cancel = &stop_;
        const engine::WorkScope scope(work);
        std::vector<QRectF> bounds;
        try {
            engine::Document doc = engine::Document::open(own_path);
            if (doc.needs_password())
                doc.authenticate(own_password);
            bounds = doc.page_bounds();
        } catch (const std::exception&) {
            // The first page's size stands for the pages that cannot be measured.
            bounds.clear();
        }
        own_password.clear();
        measured(std::move(bounds));
    });
}

PageMeasurer::~PageMeasurer() {
    stop_.cancel();
    if (thread_.joinable())
        thread_.join();
}
