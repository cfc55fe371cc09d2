#pragma once
// Annotating a page: each edit of the window's annotation tools, written as a work file.

#include "engine/annotations.h"

#include <QPointF>
#include <QString>

namespace engine {
class Document;
}

namespace ops {

// Adds `annotation` to `doc` and writes the document to `target` (which may be the file `doc`
// came from). Gives the annotation's number among its page's annotations. Throws engine::Error;
// `target` is then untouched.
int write_annotation(engine::Document& doc, const engine::NewAnnotation& annotation, const QString& target);

// Removes annotation `number` of page `page` and writes the document to `target`. Throws
// engine::Error; `target` is then untouched.
void write_annotation_removal(engine::Document& doc, int page, int number, const QString& target);

// Moves annotation `number` of page `page` by `offset` (points, as the page is shown) and writes the
// document to `target`. Throws engine::Error; `target` is then untouched.
void write_annotation_move(engine::Document& doc, int page, int number, QPointF offset,
                           const QString& target);

// Gives annotation `number` of page `page` the text `text` and writes the document to `target`.
// Throws engine::Error; `target` is then untouched.
void write_annotation_text(engine::Document& doc, int page, int number, const QString& text,
                           const QString& target);

} // namespace ops
