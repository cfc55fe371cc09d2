#pragma once
// Private to engine/: 1-bit pictures written anew in CCITT G4 or Flate, losslessly.

#include "engine/detail/context.h"
#include "engine/detail/shrunk_picture.h"

#include <vector>

namespace engine::detail {

// The 1-bit pictures of `pdf` (stencil masks, and pictures of one grey or indexed component a
// sample) held uncompressed or under general-purpose filters only (Flate, LZW, run lengths,
// hexadecimal), which CCITT G4 or a fresh Flate may hold in less: as jobs at their own size.
// They are never brought to fewer samples: thinned, a 1-bit scan's strokes break and its small
// text is lost, and G4 holds a 300-dpi page of text in a few tens of kilobytes as it is. An
// object that cannot be read is left out.
std::vector<PictureJob> bilevel_jobs(fz_context* ctx, pdf_document* pdf);

// The samples of 1-bit picture `job.number` of `pdf`, exactly as its stream decodes them, in
// CCITT G4 (MuPDF's encoder, kept only when MuPDF decodes it back to the same samples) or Flate,
// whichever is smaller. Empty when the picture is not the one the job saw, cannot be read, or
// reads with a warning (damaged: what MuPDF makes up for the missing rows would become the
// picture). Nothing throws but a shortage of memory outside MuPDF.
ShrunkPicture shrink_bilevel(fz_context* ctx, pdf_document* pdf, const PictureJob& job);

} // namespace engine::detail
