#pragma once
// Standard PDF annotations on a page: adding them with their appearance, listing, moving and
// deleting them. Every coordinate is in points on the page as it is shown (crop box, rotation
// applied), origin at its top-left corner, y growing downwards: the space of the stamps
// (engine/stamp.h), so what the user dragged over is where the annotation lands on rotated and
// cropped pages too.

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

namespace engine {

class Document;

enum class AnnotationKind {
    Highlight, // text markup over `NewAnnotation::lines`
    Underline,
    StrikeOut,
    Note,     // a sticky note (Text) at `NewAnnotation::at`
    FreeText, // text in `NewAnnotation::rect`
    Ink,      // freehand strokes
    Square,   // a rectangle framed in `rect`
    Circle,   // an ellipse framed in `rect`
    Arrow,    // a line with an arrowhead at its end
    Redact,   // a mark over what is to be redacted: `rect`, or `lines` when given (engine/redaction.h)
    Other,    // one this program does not make (a stamp, a link, a polygon, …), listed as it is
};

// One annotation to add.
struct NewAnnotation {
    AnnotationKind kind = AnnotationKind::Highlight;
    int page = 0;                              // 0-based
    std::vector<QRectF> lines;                 // Highlight, Underline, StrikeOut: a box per line of text
    QPointF at;                                // Note: where its icon's top-left corner goes
    QRectF rect;                               // FreeText, Square, Circle
    std::vector<std::vector<QPointF>> strokes; // Ink: each stroke at least one point
    QLineF line;                               // Arrow: p1 to p2, the arrowhead at p2
    QString text;                              // Note, FreeText: the text; others: an optional comment
    QColor color;                              // invalid: the kind's usual colour
    QString author;                            // the /T entry; none when empty
};

// An annotation of a page as the window hit-tests and selects it.
struct AnnotationInfo {
    int number = 0; // its place among the page's annotations, what delete and move take
    AnnotationKind kind = AnnotationKind::Other;
    QString subtype; // its /Subtype: "Highlight", "Stamp", …
    QRectF rect;     // its /Rect, as the page is shown
    QString contents;
    QString author;
};

// Adds `annotation` to its page, with an appearance stream MuPDF writes so that other readers
// draw it as this program does. Gives its number among the page's annotations. Changes `doc` in
// memory only. Throws engine::Error (Italian) for a page out of range or a shape with nothing to
// draw (no line, no stroke, an empty box); `doc` is then unchanged.
int add_annotation(Document& doc, const NewAnnotation& annotation);

// The annotations of page `index` that a user can select, in the page's order: every one but
// links, pop-up windows and form widgets. Throws engine::Error.
std::vector<AnnotationInfo> page_annotations(const Document& doc, int index);

// Removes annotation `number` of page `index` (and its pop-up window). Throws engine::Error for
// one the page lacks.
void delete_annotation(Document& doc, int index, int number);

// Moves annotation `number` of page `index` by `offset` (shown page space): its /Rect, and the
// quad points, ink strokes, line ends or vertices it carries. Its appearance stream follows the
// rectangle as it is, so an annotation another program drew keeps its look. Throws engine::Error.
void move_annotation(Document& doc, int index, int number, QPointF offset);

// Gives annotation `number` of page `index` the text `text` (a note's or a free text's), its
// appearance drawn again by MuPDF. Throws engine::Error.
void set_annotation_text(Document& doc, int index, int number, const QString& text);

} // namespace engine
