#pragma once
// Private to engine/: saving any MuPDF document, also one the engine built itself.

#include "engine/context.h"
#include "engine/save.h"

namespace engine::detail {

// Writes `pdf` to `target` through a ReplacementFile with `options`. Throws engine::Error.
void save_pdf(pdf_document* pdf, const QString& target, const SaveOptions& options);
// Writes `pdf` into `out` with `options`, leaving the commit to the caller. Throws engine::Error.
void write_pdf(pdf_document* pdf, ReplacementFile& out, const SaveOptions& options);

} // namespace engine::detail
