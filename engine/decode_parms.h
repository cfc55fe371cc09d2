#pragma once
// Private to engine/: stream dictionaries made fit for MuPDF's writer before it recompresses.

#include "engine/context.h"

namespace engine::detail {

// Gives every stream whose /Filter is an array a /DecodeParms array at least as long, padded with
// null (a filter's defaults), where the file wrote a shorter one: MuPDF's writer, when it
// recompresses, takes the first entry off both arrays and fails on an empty /DecodeParms.
// Objects that cannot be read are left to the writer.
void pad_decode_parms(fz_context* ctx, pdf_document* pdf);

} // namespace engine::detail
