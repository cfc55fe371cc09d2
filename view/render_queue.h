#pragma once

#include "engine/work_budget.h"

#include <QRect>

#include <climits>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

// One area of one page to draw at a scale, for the view's layout `serial` (a new document or zoom
// makes a new serial, so a late result of an earlier one is recognised and ignored).
struct TileRequest {
    quint64 serial = 0;
    int page = 0;
    double scale = 1.0;
    QRect area; // in the pixels of the whole page's image at `scale`
    // Where the page view shows the image: the same area in its device-independent pixels at its
    // zoom, which at a device pixel ratio other than 1 holds fewer pixels than `area`.
    QRect shown;

    bool operator==(const TileRequest& other) const {
        return serial == other.serial && page == other.page && area == other.area;
    }
};

// The requests waiting for the render worker, shared between the view's thread and the worker.
// The view states what it wants now, in order; whatever it no longer wants is dropped unseen, and
// the drawing of a page it no longer wants at all is stopped.
class RenderQueue {
public:
    // `wanted` replaces everything waiting, first drawn first. A request that is being drawn, or
    // drawn and not yet marked received, is not queued again. When no request of `wanted` is of
    // the page being drawn, that drawing is cancelled.
    void replace(std::vector<TileRequest> wanted);
    // Waits for the next request; none once stopped. The request taken is the one being drawn
    // until the next take.
    std::optional<TileRequest> take();
    // The result of `request` has reached the view (or it was cancelled and none will).
    void received(const TileRequest& request);
    // Requests for pages from `first` on wait, passed over by take(), until hold_from is called
    // again (INT_MAX holds nothing, as at the start): the pages the worker cannot draw yet.
    void hold_from(int first);
    // Wakes the worker for good and cancels its drawing; everything waiting is dropped.
    void stop();

    // Raised while the request being drawn is no longer wanted: the drawing watches it.
    const engine::CancelFlag* cancel_flag() const { return &cancel_; }

    std::vector<TileRequest> waiting() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<TileRequest> waiting_;
    std::vector<TileRequest> taken_;
    std::optional<TileRequest> drawing_;
    engine::CancelFlag cancel_{0};
    bool stopped_ = false;
    int held_from_ = INT_MAX;
};
