/*
 * Passes tile requests from the view to the render worker. Each request moves from waiting_ to
 * taken_ when the worker takes it, and stays there until received() removes it, which keeps
 * replace() from queuing it twice. One mutex guards these lists and the hold and stop states,
 * while the cancel flag tells the worker to give up its current drawing.
 */
#include "view/render_queue.h"

#include <algorithm>

void RenderQueue::replace(std::vector<TileRequest> wanted) {
    {
        const std::lock_guard lock(mutex_);
        waiting_.clear();
        // Equality ignores scale, so a new zoom needs a new serial to be queued.
        for (TileRequest& request : wanted)
            if (std::find(taken_.cbegin(), taken_.cend(), request) == taken_.cend())
                waiting_.push_back(std::move(request));
        // A page that left the view is not worth finishing: its drawing may be one that never ends.
        if (drawing_ && std::none_of(wanted.cbegin(), wanted.cend(),
                                     [&](const TileRequest& r) { return r.page == drawing_->page; }))
            cancel_.store(1);
    }
    ready_.notify_one();
}

std::optional<TileRequest> RenderQueue::take() {
    std::unique_lock lock(mutex_);
    // Asking for more ends the previous drawing, so replace() can no longer cancel it.
    drawing_.reset();
    const auto next = [this] {
        return std::find_if(waiting_.begin(), waiting_.end(),
                            [this](const TileRequest& r) { return r.page < held_from_; });
    };
    // With held_from_ at 1, page 0 is taken even if page 3 waits ahead of it.
    ready_.wait(lock, [&] { return stopped_ || next() != waiting_.end(); });
    if (stopped_)
        return std::nullopt;
    const auto found = next();
    TileRequest request = *found;
    waiting_.erase(found);
    taken_.push_back(request);
    drawing_ = request;
    cancel_.store(0);
    return request;
}

void RenderQueue::received(const TileRequest& request) {
    const std::lock_guard lock(mutex_);
    const auto found = std::find(taken_.begin(), taken_.end(), request);
    if (found != taken_.end())
        taken_.erase(found);
}

void RenderQueue::hold_from(int first) {
    {
        const std::lock_guard lock(mutex_);
        held_from_ = first;
    }
    ready_.notify_all();
}

void RenderQueue::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        waiting_.clear();
        // Stays raised, since take() returns before lowering it once stopped.
        cancel_.store(1);
    }
    ready_.notify_all();
}

std::vector<TileRequest> RenderQueue::waiting() const {
    const std::lock_guard lock(mutex_);
    return {waiting_.cbegin(), waiting_.cend()};
}
