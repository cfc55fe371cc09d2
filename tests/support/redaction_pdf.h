#pragma once
// A page to redact: 400 × 300 points holding the line "Nome: Mario Rossi, via Roma" near its top,
// a 10 × 10 grey picture (every sample 200) drawn at (250, 20)–(350, 120), a text field "codice"
// of value "RIS-4711" at (20, 150)–(200, 175), the title "Titolo riservato" in /Info and
// "Titolo nascosto" in its XMP stream; upright, turned a quarter or cropped.

#include <QByteArray>
#include <QRectF>
#include <QString>

struct RedactionSheet {
    QString name; // "diritta", "girata" or "ritagliata"
    int rotate = 0;
    QRectF box{0, 0, 400, 300}; // the crop box, in the page's own space
};

RedactionSheet redaction_sheet(const QString& name);

// The left half of the picture and the field, in the page's own space (y up).
inline const QRectF PICTURE_LEFT_HALF(250, 20, 50, 100);
inline const QRectF FIELD_AREA(20, 150, 180, 25);

// A rectangle of the page's own space as the page is shown (y down from its top-left corner),
// worked out without the engine.
QRectF shown_rect(const RedactionSheet& sheet, const QRectF& user);

QByteArray redaction_pdf(const RedactionSheet& sheet);
// Writes redaction_pdf(sheet) as `folder`/<name>.pdf and gives its path.
QString write_redaction_pdf(const QString& folder, const RedactionSheet& sheet);
