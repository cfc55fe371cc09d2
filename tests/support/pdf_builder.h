#pragma once
// Writes small, valid PDF files for tests and benchmarks: chosen page sizes, rotations and crop
// boxes, each page with a line of text and some vector drawing.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QRectF>
#include <QString>

struct PageSpec {
    double width = 612;
    double height = 792;
    int rotate = 0;
    QRectF crop_box; // none when null
    QString text;    // ASCII; "Pagina {n}" when empty
    // Raw operators put before the page's drawing, e.g. an unbalanced "cm" that leaves the
    // graphics state changed at the end of the content stream.
    QByteArray content_prefix;
};

Q_DECLARE_METATYPE(PageSpec)

QByteArray build_pdf(const QList<PageSpec>& pages);
// Writes build_pdf(pages) to `path`; fails the calling test when it cannot.
void write_pdf(const QString& path, const QList<PageSpec>& pages);
// `count` pages of width × height points.
QList<PageSpec> pages_of(int count, double width = 612, double height = 792);
