#pragma once
// Several pages of a document drawn on new sheets (several pages per sheet, booklets): each page a
// form of its own, scaled into a cell of its sheet as it is shown, its annotations kept where they fall.

#include "engine/work_progress.h"

#include <QRectF>
#include <QSizeF>

#include <vector>

namespace engine {

class Document;

struct PlacedPage {
    int page = -1; // 0-based page of the document; -1 leaves the cell blank
    QRectF cell;   // points from the sheet's top-left corner, y growing downwards
};

struct Sheet {
    QSizeF size; // points
    std::vector<PlacedPage> pages;
};

// Makes `sheets` the document's pages. Each page placed is drawn as it is shown (crop box and
// rotation), scaled to fit its cell whole and centred in it. What rides on it comes along, moved
// and scaled with it: its annotations and widgets (their appearances turned with a turned page,
// the widgets still their fields'), links, bookmarks, named destinations and the opening action
// leading to where it lies on its sheet (the first, for a page placed twice). A page placed
// nowhere takes its links, bookmarks and widgets with it, and the old page objects become null,
// so nothing else keeps them in the file. Throws engine::Error for a page the document does not
// hold (before anything changes) or when MuPDF fails part-way (the document must then be dropped
// unsaved). `progress` counts the sheets and can stop the work between them (Cancelled).
void impose_pages(Document& doc, const std::vector<Sheet>& sheets, const WorkProgress& progress = {});

} // namespace engine
