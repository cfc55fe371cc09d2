/*
 * Each thread keeps a pointer to its current progress; scopes save and restore it, so they nest,
 * and step() throws before reporting once cancelled.
 */
#include "engine/work_progress.h"

namespace engine {
namespace {
const WorkProgress NO_PROGRESS;
thread_local const WorkProgress* thread_work = nullptr;
} // namespace

void CancelSwitch::cancel() noexcept {
    cancelled_.store(true, std::memory_order_relaxed);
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

WorkScope::WorkScope(const WorkProgress& progress) : previous_(thread_work) {
    // Only the address is kept, so the progress must outlive this scope.
    thread_work = &progress;
}

WorkScope::~WorkScope() {
    thread_work = previous_;
}

const WorkProgress& WorkScope::current() {
    return thread_work ? *thread_work : NO_PROGRESS;
}

} // namespace engine
