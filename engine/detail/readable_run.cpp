/*
 * Runs contents, annotations and widgets as separate parts, each with its own catch, so that
 * damaged data in one does not stop the next.
 */
#include "engine/detail/readable_run.h"

namespace engine::detail {

namespace {

using RunPart = void (*)(fz_context*, fz_page*, fz_device*, fz_matrix, fz_cookie*);

void run_part(fz_context* ctx, RunPart part, fz_page* page, fz_device* device, fz_matrix ctm,
              fz_cookie* cookie) {
    fz_try(ctx) {
        part(ctx, page, device, ctm, cookie);
    }
    fz_catch(ctx) {
        const int code = fz_caught(ctx);
        // Whatever the error code, a raised abort ends the call; swallowing it would start the
        // next part after a stop.
        if ((code != FZ_ERROR_GENERIC && code != FZ_ERROR_SYNTAX) || (cookie && cookie->abort))
            fz_rethrow(ctx);
        fz_warn(ctx, "page drawn in part: %s", fz_caught_message(ctx));
    }
}

} // namespace

void run_readable_page(fz_context* ctx, fz_page* page, fz_device* device, fz_matrix ctm, fz_cookie* cookie,
                       bool contents_only) {
    run_part(ctx, fz_run_page_contents, page, device, ctm, cookie);
    if (contents_only)
        return;
    run_part(ctx, fz_run_page_annots, page, device, ctm, cookie);
    run_part(ctx, fz_run_page_widgets, page, device, ctm, cookie);
}

} // namespace engine::detail
