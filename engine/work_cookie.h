#pragma once
// Private to engine/: a MuPDF cookie that follows the calling thread's work (engine::WorkScope),
// so "Annulla" stops MuPDF inside one long page's drawing or text reading, not only between pages.

#include "engine/work_progress.h"

#include <mupdf/fitz.h>

namespace engine::detail {

// Pass get() to MuPDF's calls that take a cookie (fz_run_page, fz_run_display_list, …) on the
// thread the work runs on; MuPDF then stops soon after the work is cancelled and throws, which
// guarded() turns into engine::Error. Cancelled() tells that apart from a failure.
class WorkCookie {
public:
    WorkCookie() : cancel_(WorkScope::current().cancel) {
        if (cancel_)
            cancel_->watch(&cookie_.abort);
    }
    ~WorkCookie() {
        if (cancel_)
            cancel_->unwatch(&cookie_.abort);
    }
    WorkCookie(const WorkCookie&) = delete;
    WorkCookie& operator=(const WorkCookie&) = delete;

    fz_cookie* get() { return &cookie_; }
    bool cancelled() const { return cancel_ && cancel_->cancelled(); }

private:
    fz_cookie cookie_{};
    const CancelSwitch* cancel_;
};

} // namespace engine::detail
