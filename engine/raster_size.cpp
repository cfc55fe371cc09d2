#include "engine/document.h"

#include <mupdf/fitz.h>

namespace engine {

QSize raster_size(const QRectF& bounds, double scale) {
    const fz_rect rect = fz_make_rect(float(bounds.left()), float(bounds.top()), float(bounds.right()),
                                      float(bounds.bottom()));
    const float s = float(scale);
    // The same transform and rounding MuPDF applies when it sizes a page's pixmap.
    const fz_irect box = fz_round_rect(fz_transform_rect(rect, fz_scale(s, s)));
    return QSize(box.x1 - box.x0, box.y1 - box.y0);
}

} // namespace engine
