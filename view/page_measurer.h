#pragma once
// Measuring every page of a long document on a thread of its own, from its own open copy, while
// the view shows the document at its first page's size.

#include "engine/secret.h"

#include <QRectF>
#include <QString>

#include <functional>
#include <thread>
#include <vector>

class PageMeasurer {
public:
    // What measuring found: every page's bounds, or nothing when a page could not be measured.
    using Measured = std::function<void(std::vector<QRectF>)>;

    // Starts measuring the document at `path`, unlocked with `password` (let go once it has), at
    // once; `measured` is called once, on the measuring thread.
    PageMeasurer(const QString& path, engine::Secret password, Measured measured);
    // Waits for the measuring to end.
    ~PageMeasurer();
    PageMeasurer(const PageMeasurer&) = delete;
    PageMeasurer& operator=(const PageMeasurer&) = delete;

private:
    std::thread thread_;
};
