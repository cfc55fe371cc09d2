#pragma once
// Turning chosen pages of a document.

#include "engine/work_progress.h"

#include <QString>

namespace engine {
class Document;
}

struct RotationOptions {
    int angle = 90;                          // degrees clockwise: 90, 180 or 270
    QString pages = QStringLiteral("tutte"); // a page selection, as parse_pages reads it
};

namespace ops {

// Adds `options.angle` to the rotation each selected page is shown with and writes the document
// to `target` (which may be the very file `doc` came from). A selection that names no page of the
// document still writes the file. Throws PageSelectionError or engine::Error; `target` is then
// untouched.
// `progress` counts the selected pages and can stop the work between them (engine::Cancelled).
void write_rotation(engine::Document& doc, const RotationOptions& options, const QString& target,
                    const engine::WorkProgress& progress = {});

} // namespace ops
