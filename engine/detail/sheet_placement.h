#pragma once
// Private to engine/: what a page brings onto the sheet it is drawn on, several pages to a sheet:
// its annotations moved with its drawing, and destinations leading to where it now lies. Plain C
// under the caller's fz_try.

#include <mupdf/pdf.h>

namespace engine::detail {

// Moves annotation `annot` (a dictionary of the page, changed in place) by `to_sheet`, the map of
// its page's space onto the sheet's: /Rect, /QuadPoints, /InkList, /Vertices, /L, /CL and /RD,
// its border width and the font size of its default appearance scaled. An appearance keeps its
// /BBox and is drawn at the moved /Rect; when the page was turned, each appearance stream is
// replaced by a copy of its own turned by /Matrix, so it is drawn as the page showed it. An
// annotation that does not turn with its page (NoRotate) keeps its upper left corner in place,
// upright.
void place_annotation(fz_context* ctx, pdf_document* doc, pdf_obj* annot, fz_matrix to_sheet);

// A new explicit destination (the caller owns it) on `sheet` for `dest`, an explicit destination
// on a page that `to_sheet` maps onto it, `shown` the page's area on the sheet: the point it names
// moved onto the sheet, or the page's upper left corner there when it names none; the zoom the
// reader has is kept.
pdf_obj* sheet_destination(fz_context* ctx, pdf_document* doc, pdf_obj* dest, pdf_obj* sheet,
                           fz_matrix to_sheet, fz_rect shown);

} // namespace engine::detail
