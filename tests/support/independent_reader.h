#pragma once
// Reading a written PDF back with poppler-utils and qpdf, not with our own engine, so a fault in
// what the engine writes cannot hide behind the engine reading it the same wrong way.

#include <QList>
#include <QRectF>
#include <QString>

// Every page's rotation as pdfinfo reports it; empty when pdfinfo fails. `password` opens a
// protected file.
QList<int> poppler_rotations(const QString& path, const QString& password = {});
// The text of every page as pdftotext extracts it, in reading order.
QString poppler_text(const QString& path, const QString& password = {});
// Each word pdftotext finds on page `page` (1-based), with its box on the page as shown (its crop
// box, turned by its rotation).
struct PopplerWord {
    QString text;
    QRectF box;
};
QList<PopplerWord> poppler_words(const QString& path, int page);
// pdffonts' table of the document's fonts, as printed.
QString poppler_fonts(const QString& path);
// True when `qpdf --check` finds the file sound.
bool qpdf_check(const QString& path);
// The document as qpdf writes it in QDF form (every stream uncompressed), for searching its objects.
QByteArray qpdf_uncompressed(const QString& path);
