#pragma once
// Stamping pictures into the pages of the current document and writing the result: the text
// boxes' and the signature's shared last step. No dialog, no window.

#include <QList>
#include <QRectF>
#include <QString>

namespace engine {
class Document;
}

// One text box to stamp: its page (0-based), its top-left corner and size in points as the page is
// shown, and the PNG picture of its text.
struct Modification {
    int page = 0;
    double x = 0;
    double y = 0;
    QString png;
    double w = 0;
    double h = 0;
};

// One picture over one page, `rect` in points as the page is shown (origin top-left).
struct Stamp {
    int page = 0;
    QRectF rect;
    QString image_path;
};

namespace overlay {

// Draws every stamp in order in the foreground of its page, upright as shown, and saves `doc` to
// `target` (garbage collection 4, deflate) by writing beside it and renaming, so `target` may be
// the file `doc` was read from. Throws engine::Error; `target` is then as it was.
void write_stamped(engine::Document& doc, const QList<Stamp>& stamps, const QString& target);

// The text boxes' records as stamps, written to `target` as write_stamped does.
void apply_text_boxes(engine::Document& doc, const QList<Modification>& records, const QString& target);

// One signature picture (the user's own image file, or a written signature's PNG) into `rect` of
// page `page`, written to `target` as write_stamped does.
void apply_signature(engine::Document& doc, int page, const QRectF& rect, const QString& image,
                     const QString& target);

} // namespace overlay
