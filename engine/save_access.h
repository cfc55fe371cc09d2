#pragma once
// Private to engine/: saving any MuPDF document, also one the engine built itself.

#include "engine/context.h"
#include "engine/save.h"

namespace engine::detail {

class KeptObjects;

// Writes `pdf` to `target` through a ReplacementFile with `options`. Throws engine::Error.
// Garbage level 4 renumbers the objects in memory (engine/object_sweep.h).
void save_pdf(pdf_document* pdf, const QString& target, const SaveOptions& options);
// The same, and `pages` (references to page objects of `pdf`) follow the renumbering.
void save_pdf_pages(pdf_document* pdf, KeptObjects* pages, const QString& target, const SaveOptions& options);

} // namespace engine::detail
