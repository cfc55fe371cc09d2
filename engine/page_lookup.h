#pragma once
// One page's rectangle without measuring the whole document.

#include <QRectF>

namespace engine {

class Document;

// The rectangle of page `index` in points, its rotation applied, as Document::page_bounds gives
// it, looked up alone: cheap for the first pages of any document, where page_bounds reads every
// page object of the file. Throws engine::Error.
QRectF page_bounds_of(const Document& doc, int index);

} // namespace engine
