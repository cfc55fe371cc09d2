#pragma once
// Every page of a document written as a picture file into a folder.

#include "engine/work_progress.h"

#include "engine/page_image.h"

#include <QString>
#include <QStringList>

namespace engine {
class Document;
}

// Pixels per point of the page pictures: 144 per inch.
inline constexpr double PAGE_IMAGE_SCALE = 2.0;

namespace ops {

// The file names of the pictures of a document of `page_count` pages, first page first:
// "pagina_001.png" … "pagina_999.png", then "pagina_1000.png" and on ("jpg" for JPEG).
QStringList page_image_names(int page_count, engine::PageImageFormat format);

// Writes every page of `doc`, first to last, to its file in `folder` at `scale` pixels per point,
// each file whole before the next page is drawn; files of those names are replaced, every other
// file is left alone. `progress` counts the pages and can stop the work between them
// (engine::Cancelled). Throws engine::Error, or engine::Cancelled: the pictures this call made are
// then removed again (one it replaced cannot be given back, and stays as written).
void write_page_images(const engine::Document& doc, const QString& folder, engine::PageImageFormat format,
                       double scale, const engine::WorkProgress& progress = {});
// The same at PAGE_IMAGE_SCALE, as the window writes them.
void write_page_images(const engine::Document& doc, const QString& folder, engine::PageImageFormat format,
                       const engine::WorkProgress& progress = {});

} // namespace ops
