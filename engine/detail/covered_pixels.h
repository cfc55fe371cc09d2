#pragma once
// Private to engine/: the pixels of a page's pictures that lie under redaction marks, set to black
// in each picture's own data.

#include "engine/detail/context.h"

#include <vector>

namespace engine::detail {

// Plain C under the caller's fz_try: rewrites the content of `page` (and of the forms it draws,
// each instance on its own) so that every picture drawn over one of `marks` (rectangles in the
// page's own user space, as the marks' /Rect and /QuadPoints give them) is replaced by a copy
// whose covered pixels are black, and a picture covered whole is dropped.
void blacken_covered_pixels(fz_context* ctx, pdf_document* doc, pdf_page* page,
                            const std::vector<fz_rect>& marks);

} // namespace engine::detail
