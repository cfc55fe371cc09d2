/*
 * Draws one page onto a white RGB pixmap under a work budget and lends its rows to Qt. The page is
 * loaded and its pictures checked before any pixmap is allocated; the drawing then runs under the
 * cookie, and the pixmap gets its owner only once that succeeds.
 */
#include "engine/detail/page_raster.h"

#include "engine/detail/image_bombs.h"
#include "engine/detail/readable_run.h"
#include "engine/detail/work_cookie.h"

namespace engine::detail {

PixmapOwner render_rgb_pixmap(fz_context* ctx, pdf_document* pdf, int index, double scale,
                              const CancelFlag* cancel) {
    fz_page* raw_page = nullptr;
    guarded(ctx, [&] { raw_page = fz_load_page(ctx, &pdf->super, index); });
    const PageOwner page(raw_page);
    refuse_picture_bombs(ctx, page.get());
    const float s = float(scale);
    // What fz_new_pixmap_from_page does, with a cookie, which it takes none of.
    WorkCookie cookie(page_work_budget(), cancel);
    fz_cookie* raw_cookie = cookie.get();
    fz_page* p = page.get();
    // Declared outside the lambda so the catch below can drop whatever was made before a failure.
    fz_pixmap* raw_pixmap = nullptr;
    fz_device* device = nullptr;
    try {
        cookie.run(ctx, [&] {
            const fz_matrix ctm = fz_scale(s, s);
            // At scale 2, a 595 by 842 page gets 1190 by 1684 pixels.
            const fz_irect box = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, p), ctm));
            raw_pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, nullptr, 0);
            fz_clear_pixmap_with_value(ctx, raw_pixmap, 255);
            device = fz_new_draw_device(ctx, ctm, raw_pixmap);
            // The device already carries the scale, so identity here keeps it from being applied
            // twice.
            run_readable_page(ctx, p, device, fz_identity, raw_cookie);
            fz_close_device(ctx, device);
        });
    } catch (...) {
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, raw_pixmap);
        throw;
    }
    fz_drop_device(ctx, device);
    return PixmapOwner(raw_pixmap);
}

QImage image_over(fz_context* ctx, fz_pixmap* pixmap) {
    return QImage(fz_pixmap_samples(ctx, pixmap), fz_pixmap_width(ctx, pixmap), fz_pixmap_height(ctx, pixmap),
                  qsizetype(fz_pixmap_stride(ctx, pixmap)), QImage::Format_RGB888);
}

} // namespace engine::detail
