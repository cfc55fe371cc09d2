#pragma once
// Measuring every page of a long document on a thread of its own, from its own open copy, while
// the view shows the document at its first page's size.

#include "engine/secret.h"
#include "engine/work_progress.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class PageMeasurer {
public:
    // What measuring found: every page's bounds, or nothing when a page could not be measured.
    using Measured = std::function<void(std::vector<QRectF>)>;

    // Starts measuring the document at `path`, unlocked with `password` (let go once it has), at
    // once; `measured` is called once, on the measuring thread.
    // `numbers`, when given, are the pages as the view's copy read them (engine::Document::take_pages).
    PageMeasurer(const QString& path, engine::Secret password, Measured measured,
                 std::shared_ptr<const std::vector<int>> numbers = nullptr);
    // Stops the measuring without waiting for it: `measured` is never called after this, and the
    // measuring thread ends on its own (its copy of a long document may still be going).
    ~PageMeasurer();
    PageMeasurer(const PageMeasurer&) = delete;
    PageMeasurer& operator=(const PageMeasurer&) = delete;

private:
    // What the measuring thread shares with the measurer, kept alive by the thread after it.
    struct Shared {
        engine::CancelSwitch stop;
        std::mutex lock;
        Measured measured;
    };
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};
