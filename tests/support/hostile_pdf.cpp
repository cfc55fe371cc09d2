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

// These two bodies fix the layout of the files that use them: catalog first, page tree second, the
// single page third.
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

namespace {

QByteArray be16(int value) {
    return QByteArray(1, char((value >> 8) & 0xFF)) + char(value & 0xFF);
}

QByteArray be32(quint32 value) {
    return be16(int(value >> 16)) + be16(int(value & 0xFFFF));
}

QByteArray picture_page_pdf(const QByteArray& entries, const QByteArray& data) {
    return pdf_from_objects({CATALOG, PAGES, page("/Contents 4 0 R /Resources << /XObject << /I 5 0 R >> >>"),
                             stream("", "q 180 0 0 180 10 10 cm /I Do Q"),
                             stream("/Type /XObject /Subtype /Image " + entries, data)});
}

} // namespace

QByteArray declared_size(int width, int height, bool dictionary_too) {
    return "/Width " + QByteArray::number(dictionary_too ? width : 100) + " /Height " +
           QByteArray::number(dictionary_too ? height : 100);
}

QByteArray jpx_bomb_pdf(int width, int height, bool dictionary_too) {
    // SOC, then SIZ for one 8-bit component in one tile, COD (5 levels, reversible), QCD, one tile
    // part with a few bytes of data, EOC.
    QByteArray code = QByteArray("\xFF\x4F\xFF\x51", 4) + be16(41) + be16(0) + be32(quint32(width)) +
                      be32(quint32(height)) + be32(0) + be32(0) + be32(quint32(width)) +
                      be32(quint32(height)) + be32(0) + be32(0) + be16(1) + QByteArray("\x07\x01\x01", 3);
    code += QByteArray("\xFF\x52", 2) + be16(12) + QByteArray("\x00\x00\x00\x01\x00\x05\x04\x04\x00\x01", 10);
    code += QByteArray("\xFF\x5C", 2) + be16(19) + QByteArray(1, '\x40') + QByteArray(16, '\x48');
    const QByteArray body(64, '\x00');
    code += QByteArray("\xFF\x90", 2) + be16(10) + be16(0) + be32(quint32(12 + 2 + body.size())) +
            QByteArray("\x00\x01", 2) + QByteArray("\xFF\x93", 2) + body + QByteArray("\xFF\xD9", 2);
    return picture_page_pdf(declared_size(width, height, dictionary_too) +
                                " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /JPXDecode",
                            code);
}

QByteArray jbig2_bomb_pdf(int width, int height, bool dictionary_too) {
    // A page information segment (number 0, type 48, on page 1, 19 bytes), then an end of page.
    QByteArray segments = be32(0) + QByteArray("\x30\x00\x01", 3) + be32(19) + be32(quint32(width)) +
                          be32(quint32(height)) + be32(0) + be32(0) + QByteArray(1, '\x00') + be16(0);
    segments += be32(1) + QByteArray("\x31\x00\x01", 3) + be32(0);
    return picture_page_pdf(declared_size(width, height, dictionary_too) +
                                " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode",
                            segments);
}

QByteArray jbig2_content_bomb_pdf(int width, int height) {
    QByteArray segments = be32(0) + QByteArray("\x30\x00\x01", 3) + be32(19) + be32(quint32(width)) +
                          be32(quint32(height)) + be32(0) + be32(0) + QByteArray(1, '\x00') + be16(0);
    segments += be32(1) + QByteArray("\x31\x00\x01", 3) + be32(0);
    return pdf_from_objects({CATALOG, PAGES, page("/Contents [4 0 R 5 0 R]"),
                             stream("", "0 0 1 rg 10 10 180 180 re f"),
                             stream("/Filter /JBIG2Decode", segments)});
}

QByteArray deep_reference_chain_pdf(int length) {
    QList<QByteArray> objects{CATALOG, PAGES, page("/Contents 4 0 R")};
    // With length 3, objects 4, 5 and 6 name 5, 6 and 7, and 7 is the real stream.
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
