#pragma once
// Private to engine/: the resources a page can be given new entries in. Plain C under the
// caller's fz_try.

#include <mupdf/pdf.h>

namespace engine::detail {

// The page's own /Resources dictionary (borrowed: the page holds it), made when the page has none:
// a copy of what it inherits from the page tree, so the other pages keep theirs as they are, or an
// empty one when its own entry names an object the file does not hold.
pdf_obj* own_page_resources(fz_context* ctx, pdf_document* doc, pdf_obj* page);

} // namespace engine::detail
