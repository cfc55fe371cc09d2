#pragma once
// Private to engine/: 1-bit pictures written anew in CCITT G4 or Flate, losslessly.

#include "engine/detail/context.h"
#include "engine/work_progress.h"

namespace engine::detail {

// Rewrites every 1-bit picture of `pdf` (a stencil mask, or a picture of one grey or indexed
// component a sample) that is held uncompressed or under a filter poorer than CCITT and JBIG2
// (Flate, LZW, run lengths, hexadecimal) in CCITT G4 or Flate, whichever is smaller, where that
// is smaller than the stream it has. Its samples stay exactly as they were, at their own
// resolution: thinned to fewer samples, a 1-bit scan's strokes break and its small text is lost,
// and G4 brings a 300-dpi page of text to a few tens of kilobytes as it is. The G4 stream is
// decoded back by MuPDF and kept only when it gives the same samples. A picture that cannot be
// read, or reads with a warning (damaged), stays as it was. Calls progress.check() between
// pictures. Gives how many pictures were rewritten.
int recompress_bilevel_pictures(fz_context* ctx, pdf_document* pdf, const WorkProgress& progress);

} // namespace engine::detail
