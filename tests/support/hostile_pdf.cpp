#include "tests/support/hostile_pdf.h"

#include "tests/support/raw_pdf.h"

#include <QList>

namespace {

QByteArray stream(const QByteArray& dictionary_entries, const QByteArray& data) {
    return "<< " + dictionary_entries + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" +
           data + "\nendstream";
}

// A zlib stream, as FlateDecode reads it: qCompress puts a 4-byte length in front of one.
QByteArray flate(const QByteArray& data) {
    return qCompress(data, 9).mid(4);
}

const QByteArray CATALOG = "<< /Type /Catalog /Pages 2 0 R >>";
const QByteArray PAGES = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";

QByteArray page(const QByteArray& extra) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + extra + " >>";
}

} // namespace

QByteArray forms_drawing_forms_pdf(int depth, int fan_out, int honest_pages) {
    // 1 catalog, 2 pages, 3 page, 4 page contents, 5.. the forms, the first drawn by the page,
    // then the honest pages with their contents.
    QByteArray kids = "3 0 R";
    for (int i = 0; i < honest_pages; ++i)
        kids += " " + QByteArray::number(5 + depth + 2 * i) + " 0 R";
    QList<QByteArray> objects{
        CATALOG,
        "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(1 + honest_pages) + " >>",
        page("/Contents 4 0 R /Resources << /XObject << /F 5 0 R >> >>"), stream("", "/F Do")};
    QByteArray draws;
    for (int i = 0; i < fan_out; ++i)
        draws += "q 0.99 0 0 0.99 0.5 0.5 cm /F Do Q\n";
    for (int level = 0; level < depth; ++level) {
        const int self = 5 + level;
        const bool last = level == depth - 1;
        const QByteArray resources =
            last ? "" : "/Resources << /XObject << /F " + QByteArray::number(self + 1) + " 0 R >> >>";
        objects.append(stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] " + resources,
                              last ? QByteArray("0 0 1 rg 10 10 180 180 re f") : draws));
    }
    for (int i = 0; i < honest_pages; ++i) {
        objects.append(page("/Contents " + QByteArray::number(objects.size() + 2) + " 0 R"));
        objects.append(stream("", "1 0 0 rg 10 10 180 180 re f"));
    }
    return pdf_from_objects(objects);
}

QByteArray content_bomb_pdf(qsizetype inflated) {
    const QByteArray line = "0.2 0.4 0.6 rg 10 10 20 20 re f\n";
    QByteArray operators;
    operators.reserve(inflated + line.size());
    while (operators.size() < inflated)
        operators += line;
    return pdf_from_objects(
        {CATALOG, PAGES, page("/Contents 4 0 R"), stream("/Filter /FlateDecode", flate(operators))});
}

QByteArray huge_declared_image_pdf(int width, int height) {
    return pdf_from_objects({CATALOG, PAGES, page("/Contents 4 0 R /Resources << /XObject << /I 5 0 R >> >>"),
                             stream("", "q 180 0 0 180 10 10 cm /I Do Q"),
                             stream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(width) +
                                        " /Height " + QByteArray::number(height) +
                                        " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                                    flate(QByteArray(4096, '\x7f')))});
}

QByteArray deep_reference_chain_pdf(int length) {
    QList<QByteArray> objects{CATALOG, PAGES, page("/Contents 4 0 R")};
    for (int i = 0; i < length; ++i)
        objects.append(QByteArray::number(5 + i) + " 0 R");
    objects.append(stream("", "0 0 1 rg 10 10 180 180 re f"));
    return pdf_from_objects(objects);
}

QByteArray single_page_pdf(double width, double height, const QByteArray& text) {
    const QByteArray w = QByteArray::number(width);
    const QByteArray h = QByteArray::number(height);
    const QByteArray contents = "0 0 1 RG 20 w 10 10 " + QByteArray::number(width - 20) + " " +
                                QByteArray::number(height - 20) + " re S BT /H 48 Tf 60 60 Td (" + text +
                                ") Tj ET";
    return pdf_from_objects({CATALOG, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
                                 "] /Contents 4 0 R /Resources << /Font << /H 5 0 R >> >> >>",
                             stream("", contents), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}
