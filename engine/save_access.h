#pragma once
// Private to engine/: saving any MuPDF document, also one the engine built itself.

#include "engine/context.h"
#include "engine/save.h"

namespace engine::detail {

// Writes `pdf` to `target` through a ReplacementFile with `options`, and checks the written file
// opens (verify_written) before it takes the target's name: with the options' opening password when
// they encrypt, otherwise with `kept_password`, the password of a document whose own encryption is
// kept. Throws engine::Error; the target is then untouched.
void save_pdf(pdf_document* pdf, const QString& target, const SaveOptions& options,
              const QByteArray& kept_password = {});

} // namespace engine::detail
