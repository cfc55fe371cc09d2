#pragma once
// Pictures on disk become one PDF, one page per picture, in the order given.

#include "engine/work_progress.h"

#include <QString>
#include <QStringList>

// The most pixels a picture may have: decoding one larger than this could take more memory than
// a desktop has, so it is refused before it is decoded.
inline constexpr qint64 MAX_PICTURE_PIXELS = 100'000'000;

namespace ops {

// Writes a PDF to `target` with one page per picture of `images` (PNG, JPEG, BMP, TIFF; told
// apart by their contents, not their names), each frame of a multi-page TIFF on a page of its own.
// A JPEG goes in by its own bytes, every other picture losslessly with transparency laid on white.
// A page is as large as its picture at the picture's own resolution, 96 dpi when it states none,
// turned upright as its orientation mark asks. Every picture is read and checked before `target`
// is created or touched. Throws std::exception with an Italian description naming the file.
// `progress` counts the pictures and can stop the work between them (engine::Cancelled).
void write_images_pdf(const QStringList& images, const QString& target,
                      const engine::WorkProgress& progress = {});

} // namespace ops
