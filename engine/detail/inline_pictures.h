#pragma once
// Private to engine/: large inline pictures of the pages taken out into picture XObjects.

#include "engine/work_progress.h"

namespace engine {
class Document;
}

namespace engine::detail {

// Inline pictures of up to this many bytes, decoded, stay inline: as an object of their own they
// would gain less than the object costs.
constexpr int LARGEST_INLINE_PICTURE = 4096;

// Every inline picture (BI … ID … EI) of the pages' own contents larger than
// LARGEST_INLINE_PICTURE decoded becomes a picture XObject holding the same dictionary (its
// abbreviations spelt out, a named colour space taken from the page's resources) and the same
// encoded bytes, drawn by `Do` where it stood, so that it can be made smaller as every other
// picture is. Every other byte of the contents stays as it was; a page whose contents hold none,
// or cannot be read to the end as MuPDF reads them, is not touched; the new contents are a stream
// of the page's own, so a stream that two pages share is never changed under the other.
// Inline pictures of forms, patterns, annotations and glyphs stay inline. Calls progress.check()
// between pages. Gives how many pictures were taken out.
int take_out_inline_pictures(Document& doc, const WorkProgress& progress);

} // namespace engine::detail
