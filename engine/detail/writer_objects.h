#pragma once
// Private to engine/: the document's objects made fit for MuPDF's writer, which refuses the whole
// file over one object it cannot handle.

#include "engine/detail/context.h"

namespace engine::detail {

// One pass over every object of the cross-reference table:
// - with `pad_decode_parms` (a save that recompresses streams), every stream whose /Filter is an
//   array gets a /DecodeParms array at least as long, padded with null (a filter's defaults),
//   where the file wrote a shorter one: MuPDF's writer takes the first entry off both arrays and
//   fails on an empty /DecodeParms;
// - with `drop_unreadable` (a save without our own sweep, which writes every object the table
//   lists), an object that cannot be parsed is removed, as readers take it for null already.
// Throws engine::Error on anything but a damaged object (memory, budget).
void ready_for_writer(fz_context* ctx, pdf_document* pdf, bool pad_decode_parms, bool drop_unreadable);

} // namespace engine::detail
