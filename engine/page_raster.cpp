/*
 * Draws a page into an RGB pixmap and views that pixmap as a QImage without copying its samples.
 */
#include "engine/page_raster.h"

namespace engine::detail {

PixmapOwner render_rgb_pixmap(fz_context* ctx, pdf_document* pdf, int index, double scale) {
    fz_page* raw_page = nullptr;
    guarded(ctx, [&] { raw_page = fz_load_page(ctx, &pdf->super, index); });
    const PageOwner page(raw_page);
    const float s = float(scale);
    fz_pixmap* raw_pixmap = nullptr;
    guarded(ctx, [&] {
        raw_pixmap = fz_new_pixmap_from_page(ctx, page.get(), fz_scale(s, s), fz_device_rgb(ctx), 0);
    });
    return PixmapOwner(raw_pixmap);
}

// The image borrows the pixmap's memory, so the pixmap must outlive it, or the caller must copy
// it. RGB888 fits only three bytes a pixel, without alpha; the stride is passed because Qt would
// otherwise assume rows padded to four bytes.
QImage image_over(fz_context* ctx, fz_pixmap* pixmap) {
    return QImage(fz_pixmap_samples(ctx, pixmap), fz_pixmap_width(ctx, pixmap), fz_pixmap_height(ctx, pixmap),
                  qsizetype(fz_pixmap_stride(ctx, pixmap)), QImage::Format_RGB888);
}

} // namespace engine::detail
