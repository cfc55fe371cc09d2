#pragma once
// Private to engine/: MuPDF's cookie for one piece of budgeted work.

#include "engine/detail/budget_allocator.h"
#include "engine/detail/context.h"
#include "engine/work_budget.h"
#include "engine/work_progress.h"

#include <chrono>
#include <optional>

namespace engine::detail {

// The cookie to pass to MuPDF's run and draw calls. While it lives, a watching thread raises
// its abort once the budget's time is past, `cancel` is raised, the work of the thread it was made
// on is cancelled ("Annulla", engine::WorkScope) or the program ends; the budget's memory
// bounds what this thread allocates. Make it on the thread that does the work, and keep the work's MuPDF
// calls inside run().
class WorkCookie {
public:
    explicit WorkCookie(const WorkBudget& budget = {}, const CancelFlag* cancel = nullptr);
    ~WorkCookie();
    WorkCookie(const WorkCookie&) = delete;
    WorkCookie& operator=(const WorkCookie&) = delete;

    fz_cookie* get() { return &cookie_; }

    // Runs a few MuPDF calls as guarded() does; when the work was stopped, whether MuPDF threw
    // or gave up quietly, throws Cancelled or OverBudget instead of MuPDF's own error.
    template <typename Calls> void run(fz_context* ctx, Calls&& calls) {
        try {
            guarded(ctx, calls);
        } catch (const Error&) {
            throw_if_stopped();
            throw;
        }
        throw_if_stopped();
    }

    // Throws Cancelled or OverBudget if the work was stopped or passed its memory.
    void throw_if_stopped() const;

    enum class Reason { None, Cancelled, Time };

private:
    friend class CookieWatch;
    fz_cookie cookie_{};
    WorkBudget budget_;
    const CancelFlag* cancel_;
    const CancelSwitch* scope_cancel_; // the switch of the thread's work, if any
    std::chrono::steady_clock::time_point deadline_;
    std::atomic<Reason> reason_{Reason::None};
    std::optional<AllocationLimit> limit_;
};

} // namespace engine::detail
