#pragma once
// Drawing pictures over the pages of an open document.

#include <QRectF>
#include <QString>

#include <vector>

namespace engine {

class Document;

// One picture to draw over one page.
struct ImageStamp {
    int page = 0;       // 0-based page index
    QRectF rect;        // in points, as the page is shown: origin at the top-left corner of the
                        // rendered page (crop box, rotation applied), y growing downwards
    QString image_path; // a PNG or JPEG file; JPEG bytes are embedded as they are, PNG alpha is kept
};

// Draws every stamp in the foreground of its page, upright as the page is shown, keeping the
// picture's proportions inside its rectangle (centred on the axis it does not fill). Stamps of one
// page are drawn in order, later ones over earlier ones. The page's own content is fenced off first,
// so a graphics state it leaves changed cannot move, clip or recolour the stamps. Changes `doc` in
// memory only; save it with save_document. Throws engine::Error (an unreadable picture, a page out
// of range); `doc` may then hold part of the stamps and should be dropped.
void stamp_images(Document& doc, const std::vector<ImageStamp>& stamps);

} // namespace engine
