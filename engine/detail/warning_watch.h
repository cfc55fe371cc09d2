#pragma once
// Private to engine/: whether MuPDF warned while a piece of work ran.

#include "engine/detail/context.h"

namespace engine::detail {

// While it lives, every warning MuPDF gives on `ctx` sets `warned` (and goes nowhere else).
class WarningWatch {
public:
    WarningWatch(fz_context* ctx, bool& warned) : ctx_(ctx) {
        fz_flush_warnings(ctx_);
        previous_ = fz_warning_callback(ctx_, &previous_user_);
        fz_set_warning_callback(ctx_, on_warning, &warned);
    }
    ~WarningWatch() {
        fz_flush_warnings(ctx_);
        fz_set_warning_callback(ctx_, previous_, previous_user_);
    }
    WarningWatch(const WarningWatch&) = delete;
    WarningWatch& operator=(const WarningWatch&) = delete;

private:
    static void on_warning(void* user, const char*) { *static_cast<bool*>(user) = true; }

    fz_context* ctx_;
    fz_warning_cb* previous_ = nullptr;
    void* previous_user_ = nullptr;
};

} // namespace engine::detail
