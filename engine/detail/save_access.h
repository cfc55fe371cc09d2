#pragma once
// Private to engine/: saving any MuPDF document, also one the engine built itself.

#include "engine/detail/context.h"
#include "engine/replace_file.h"
#include "engine/save.h"

namespace engine::detail {

class KeptObjects;

// Writes `pdf` to `target` through a ReplacementFile with `options`, and checks the written file
// opens (verify_written) before it takes the target's name: with the options' opening password when
// they encrypt, otherwise with `kept_password`, the password of a document whose own encryption is
// kept. Garbage level 4 renumbers the objects in memory (engine/object_sweep.h). Throws
// engine::Error; the target is then untouched.
void save_pdf(pdf_document* pdf, const QString& target, const SaveOptions& options,
              const Secret& kept_password = {});
// The same, and `pages` (references to page objects of `pdf`) follow the renumbering.
void save_pdf_pages(pdf_document* pdf, KeptObjects* pages, const QString& target, const SaveOptions& options,
                    const Secret& kept_password = {});
// Writes `pdf` into `out` with `options`, leaving the commit to the caller; `pages` as above, or
// null. Throws engine::Error.
void write_pdf(pdf_document* pdf, KeptObjects* pages, ReplacementFile& out, const SaveOptions& options);
// write_pdf, then the check save_pdf makes. Throws engine::Error.
void write_checked(pdf_document* pdf, KeptObjects* pages, ReplacementFile& out, const SaveOptions& options,
                   const Secret& kept_password = {});

} // namespace engine::detail
