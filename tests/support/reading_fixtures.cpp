#include "tests/support/reading_fixtures.h"

#include "tests/support/raw_pdf.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>

// Two pages 612 × 792 cropped to [50 100 545 742], turned by `rotate`; page 1 holds links of
// every kind, page 2 is where the internal ones lead.
QByteArray linked_pdf(int rotate) {
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [50 100 545 742] "
                            "/Rotate " +
                            QByteArray::number(rotate);
    return pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R /Dests << /capitolo [4 0 R /XYZ 100 700 0] >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        page + " /Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R] >>",
        page + " >>",
        "<< /Type /Annot /Subtype /Link /Rect [100 650 200 700] /Dest [4 0 R /XYZ 100 700 0] >>",
        "<< /Type /Annot /Subtype /Link /Rect [300 650 400 700] /A << /S /URI /URI (https://example.org/a) "
        ">> >>",
        "<< /Type /Annot /Subtype /Link /Rect [100 400 200 450] /A << /S /Launch /F (prog.exe) >> >>",
        // A page object that does not exist, and a script: neither is a link to follow.
        "<< /Type /Annot /Subtype /Link /Rect [100 300 200 350] /Dest [99 0 R /XYZ 0 0 0] >>",
        "<< /Type /Annot /Subtype /Link /Rect [300 300 400 350] /A << /S /JavaScript /JS (app.alert(1)) >> "
        ">>",
        "<< /Type /Annot /Subtype /Link /Rect [300 400 400 450] /Dest /capitolo >>",
        "<< /Type /Annot /Subtype /Link /Rect [300 200 400 250] /A << /S /URI /URI (file:///etc/passwd) >> "
        ">>",
    });
}

// Where the point (x, y) of PDF space shows on a page of that crop box turned by `rotate`, in
// points from the page's top-left corner: the crop box's top-left corner first, then the turn
// clockwise.
QPointF shown(double x, double y, int rotate) {
    const double w = 495, h = 642; // the crop box
    const double u = x - 50, v = 742 - y;
    switch (rotate) {
    case 90:
        return {h - v, u};
    case 180:
        return {w - u, h - v};
    case 270:
        return {v, w - u};
    default:
        return {u, v};
    }
}

QRectF shown_rect(double x0, double y0, double x1, double y1, int rotate) {
    return QRectF(shown(x0, y0, rotate), shown(x1, y1, rotate)).normalized();
}

// An outline of two chapters, the first with a child titled in UTF-16, the second with a child
// whose /Next and /First lead back to items already read; the root's /Count claims a million.
QByteArray outlined_pdf() {
    return pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R /PageMode /UseOutlines >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        blank_page(300),
        blank_page(400),
        "<< /Type /Outlines /First 6 0 R /Last 8 0 R /Count 1000000 >>",
        "<< /Title (Capitolo 1) /Parent 5 0 R /Next 8 0 R /First 7 0 R /Last 7 0 R /Count 1 "
        "/Dest [3 0 R /XYZ 10 90 0] >>",
        "<< /Title <FEFF004300690074007400E0> /Parent 6 0 R /Dest [4 0 R /Fit] >>",
        "<< /Title (Capitolo 2) /Parent 5 0 R /Prev 6 0 R /First 9 0 R /Last 9 0 R /Count -1 "
        "/A << /S /GoTo /D [4 0 R /XYZ 0 40 0] >> >>",
        "<< /Title (Ciclo\\nfine) /Parent 8 0 R /Next 6 0 R /First 8 0 R /A << /S /URI /URI "
        "(https://example.org) >> >>",
    });
}

// One page and an outline of `count` entries in one list, each titled `title` (as written in the
// file) and leading to the page.
QByteArray listed_outline_pdf(int count, const QByteArray& title) {
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        blank_page(300), "<< /Type /Outlines /First 5 0 R /Count " + QByteArray::number(count) + " >>"};
    for (int i = 0; i < count; ++i)
        objects << "<< /Title " + title + " /Parent 4 0 R /Dest [3 0 R /Fit]" +
                       (i + 1 < count ? " /Next " + QByteArray::number(i + 6) + " 0 R" : QByteArray()) +
                       " >>";
    return pdf_from_objects(objects);
}

QString written_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QByteArray nested_outline_pdf(int depth) {
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
                                 "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", blank_page(300),
                                 "<< /Type /Outlines /First 5 0 R >>"};
    for (int i = 0; i < depth; ++i)
        objects << "<< /Title (Livello) /Parent " + QByteArray::number(i + 4) +
                       " 0 R /Count 1 /Dest [3 0 R /Fit]" +
                       (i + 1 < depth ? " /First " + QByteArray::number(i + 6) + " 0 R" : QByteArray()) +
                       " >>";
    return pdf_from_objects(objects);
}
