#pragma once
// Private to engine/: a document read from a file, held whole in memory in clear, so that it can
// be written under an encryption it was not read with.

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace engine::detail {

// Loads every object of `pdf` (strings are decrypted as they are parsed) and puts each stream's
// stored bytes, decrypted but still under their filters, in memory in place of the file's: after
// it, nothing of `pdf` is read from its file or through its crypt any more, and another crypt can
// take its place for a write. Throws engine::Error.
void hold_objects_in_clear(fz_context* ctx, pdf_document* pdf);

} // namespace engine::detail
