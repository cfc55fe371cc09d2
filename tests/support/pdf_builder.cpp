/*
 * Builds valid PDFs in which each page shows a bar, a line and a text. build_pdf lays out catalog,
 * tree and one shared Helvetica font, then a page and its contents for each PageSpec, asking
 * content_for for the drawing. The object numbers depend on that order. write_pdf saves the
 * result, and pages_of supplies plain specs for callers that only need a count.
 */
#include "tests/support/pdf_builder.h"

#include "tests/support/raw_pdf.h"

#include <QFile>

#include <stdexcept>

namespace {

// Fixed notation with two decimals, since PDF numbers have no exponent form.
QByteArray number(double value) {
    return QByteArray::number(value, 'f', 2);
}

QByteArray content_for(const PageSpec& page, int index) {
    // The text is placed between parentheses without escaping, so it must not contain unbalanced
    // ones or backslashes.
    const QByteArray text =
        (page.text.isEmpty() ? QString("Pagina %1").arg(index + 1) : page.text).toLatin1();
    // The prefix is not wrapped in q and Q, so its changes also affect the drawing below.
    QByteArray c = page.content_prefix;
    // On a page 612 × 792 the bar runs from x 36 to 576, the line lies at y 702 and the text
    // baseline at 720.
    c += "0.20 0.40 0.80 rg 36 36 " + number(page.width - 72) + " 24 re f\n";
    c += "0 0 0 RG 2 w 36 " + number(page.height - 90) + " m " + number(page.width - 36) + " " +
         number(page.height - 90) + " l S\n";
    c += "BT /F1 24 Tf 72 " + number(page.height - 72) + " Td (" + text + ") Tj ET\n";
    return c;
}

} // namespace

QList<PageSpec> pages_of(int count, double width, double height) {
    QList<PageSpec> pages;
    for (int i = 0; i < count; ++i)
        pages.append(PageSpec{width, height, 0, {}, {}});
    return pages;
}

QByteArray build_pdf(const QList<PageSpec>& pages) {
    QList<QByteArray> objects;
    auto object = [&](const QByteArray& body) { objects.append(body); };
    const int first_page = 4; // objects 1-3: catalog, page tree, font
    QByteArray kids;
    // Page i is object 4 + 2i and its contents follow at 5 + 2i.
    for (int i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(first_page + 2 * i) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages.size(); ++i) {
        const PageSpec& p = pages[i];
        QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(p.width) + " " +
                          number(p.height) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                          QByteArray::number(first_page + 2 * i + 1) + " 0 R";
        if (p.rotate)
            page += " /Rotate " + QByteArray::number(p.rotate);
        // The rectangle is read in PDF coordinates, with top as the lower y: x 50, y 100, width
        // 495 and height 642 give 50 100 545 742.
        if (!p.crop_box.isNull())
            page += " /CropBox [" + number(p.crop_box.left()) + " " + number(p.crop_box.top()) + " " +
                    number(p.crop_box.right()) + " " + number(p.crop_box.bottom()) + "]";
        object(page + " >>");
        const QByteArray content = content_for(p, i);
        // The content already ends in a line break, counted in /Length, so endstream follows
        // directly.
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    return pdf_from_objects(objects);
}

void write_pdf(const QString& path, const QList<PageSpec>& pages) {
    QFile file(path);
    const QByteArray bytes = build_pdf(pages);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw std::runtime_error(("cannot write fixture " + path).toStdString());
}
