#pragma once
// A compacted copy of a document.

#include "engine/content_rewrite.h"

#include <QString>

namespace engine {
class Document;
}

namespace ops {

// Writes `doc`, opened from the file `source`, to `target` with unreferenced objects dropped,
// duplicates merged, objects packed into object streams, streams deflated (again) at the best level
// and JPEGs coded again without loss (the same pixels in every reader) where that is smaller, and
// content streams cleaned: those MuPDF can rewrite within `budget` into
// no longer a form, the others as they were (engine::rewrite_contents). When that copy comes out no
// smaller than `source`, the source's own bytes are written instead, so the result is never bigger
// (unless the source needed repair: its bytes are damaged, and the rewritten copy is kept). A
// protected document keeps its encryption and password. `target` may be `source` itself: the
// result is written beside it and renamed into place. With `pictures_as_they_are`, pictures keep
// their bytes (for a caller that has chosen which pictures change). Throws engine::Error;
// `target` is then untouched.
void compress_document(engine::Document& doc, const QString& source, const QString& target,
                       const engine::RewriteBudget& budget = {}, bool pictures_as_they_are = false);

} // namespace ops
