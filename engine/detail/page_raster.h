#pragma once
// Private to engine/: a page drawn into an RGB raster, the one way the engine renders a page for
// the screen, for printing and for image files.

#include "engine/detail/context.h"
#include "engine/work_budget.h"

#include <QImage>

namespace engine::detail {

// The page at `index` drawn at `scale` into an RGB pixmap without alpha, within
// page_work_budget() (OverBudget past it); raising `cancel` stops it (Cancelled).
PixmapOwner render_rgb_pixmap(fz_context* ctx, pdf_document* pdf, int index, double scale,
                              const CancelFlag* cancel = nullptr);

// The toolkit's image over the pixmap's own rows, nothing copied: valid while the pixmap lives.
// Rows are `stride` bytes apart, which need not be the 4-byte padding QImage assumes without an
// explicit bytes-per-line value.
QImage image_over(fz_context* ctx, fz_pixmap* pixmap);

} // namespace engine::detail
