/*
 * Stop requests reach work through a flag that check() polls and through registered abort words; a
 * thread-local pointer tracks each thread's current work.
 */
#include "engine/work_progress.h"

#include <algorithm>

namespace engine {
namespace {
const WorkProgress NO_PROGRESS;
thread_local const WorkProgress* thread_work = nullptr;
} // namespace

void CancelSwitch::cancel() noexcept {
    // Set before locking, so a word registered concurrently is raised either by the loop below or
    // by watch() itself.
    cancelled_.store(true, std::memory_order_relaxed);
    const std::lock_guard<std::mutex> hold(watched_lock_);
    for (int* word : watched_)
        *word = 1;
}

void CancelSwitch::watch(int* abort_word) const {
    const std::lock_guard<std::mutex> hold(watched_lock_);
    watched_.push_back(abort_word);
    if (cancelled())
        *abort_word = 1;
}

void CancelSwitch::unwatch(int* abort_word) const {
    const std::lock_guard<std::mutex> hold(watched_lock_);
    // After this, cancel() cannot write through the pointer.
    watched_.erase(std::remove(watched_.begin(), watched_.end(), abort_word), watched_.end());
}

void WorkProgress::check() const {
    if (cancelled())
        throw Cancelled();
}

void WorkProgress::step(int done, int total) const {
    check();
    if (report)
        report(done, total);
}

// Only the address is kept, so `progress` must outlive the scope; nested scopes must end in
// reverse order.
WorkScope::WorkScope(const WorkProgress& progress) : previous_(thread_work) {
    thread_work = &progress;
}

WorkScope::~WorkScope() {
    thread_work = previous_;
}

const WorkProgress& WorkScope::current() {
    return thread_work ? *thread_work : NO_PROGRESS;
}

} // namespace engine
