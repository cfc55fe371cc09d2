#pragma once
// Private to engine/: a page's drawing as a form XObject, to be drawn again inside another page
// (a stamp drawn over it, a sheet of several pages). Plain C under the caller's fz_try.

#include <mupdf/pdf.h>

namespace engine::detail {

// A new form holding page `page`'s contents joined into one stream and the resources it uses (its
// own, inherited or none; a direct dictionary copied, since it belongs to one container), its box
// `box`. The caller owns the form.
pdf_obj* page_form(fz_context* ctx, pdf_document* doc, pdf_obj* page, fz_rect box);

} // namespace engine::detail
