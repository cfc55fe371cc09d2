/*
 * Makes the one-page document to redact in three layouts and works out where an area of it shows
 * on screen. A RedactionSheet carries the turn and crop box to both sides, so the page written and
 * the rectangles expected from it agree.
 */
#include "tests/support/redaction_pdf.h"

#include "tests/support/raw_pdf.h"

#include <QFile>
#include <QPointF>

#include <stdexcept>

RedactionSheet redaction_sheet(const QString& name) {
    if (name == "girata")
        return {name, 90, {0, 0, 400, 300}};
    // The box is given as corner and size, so it spans x 50 to 350 and y 40 to 260.
    if (name == "ritagliata")
        return {name, 0, {50, 40, 300, 220}};
    // Any other name gives the upright, uncropped sheet under that name.
    return {name, 0, {0, 0, 400, 300}};
}

namespace {

// In user space y grows upwards, so the box's top() is its lower edge and bottom() its upper one.
// Turned a quarter clockwise, the axes swap: (250, 20) shows at (20, 250).
QPointF shown(const RedactionSheet& s, QPointF user) {
    if (s.rotate == 90)
        return {user.y() - s.box.top(), user.x() - s.box.left()};
    return {user.x() - s.box.left(), s.box.bottom() - user.y()};
}

} // namespace

QRectF shown_rect(const RedactionSheet& sheet, const QRectF& user) {
    // Flipping y swaps the corners: upright, the field's y of 150 to 175 becomes 150 to 125, which
    // normalized() puts in order.
    return QRectF(shown(sheet, user.topLeft()), shown(sheet, user.bottomRight())).normalized();
}

QByteArray redaction_pdf(const RedactionSheet& s) {
    const QByteArray content =
        "BT /F1 14 Tf 20 250 Td (Nome: Mario Rossi, via Roma) Tj ET q 100 0 0 100 250 20 cm /Im0 Do Q";
    QByteArray page =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /Font << /F1 4 0 R >> "
        "/XObject << /Im0 6 0 R >> >> /Contents 5 0 R /Annots [7 0 R]";
    if (s.rotate)
        page += " /Rotate " + QByteArray::number(s.rotate);
    if (s.box != QRectF(0, 0, 400, 300))
        page += " /CropBox [" + QByteArray::number(s.box.left()) + " " + QByteArray::number(s.box.top()) +
                " " + QByteArray::number(s.box.right()) + " " + QByteArray::number(s.box.bottom()) + "]";
    page += " >>";
    // One byte for each of the 10 × 10 pixels, matching the /Length 100 written below.
    const QByteArray grey(100, char(200));
    const QByteArray xmp =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><dc:title>Titolo nascosto</dc:title></x:xmpmeta>";
    // Object 7 is field and widget in one, so both the form and the page's /Annots list it.
    return pdf_from_objects(
        {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [7 0 R] >> /Metadata 8 0 R >>",
         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page,
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
         "<< /Type /XObject /Subtype /Image /Width 10 /Height 10 /ColorSpace /DeviceGray /BitsPerComponent 8 "
         "/Length 100 >>\nstream\n" +
             grey + "\nendstream",
         "<< /Type /Annot /Subtype /Widget /FT /Tx /T (codice) /V (RIS-4711) /Rect [20 150 200 175] /P 3 0 R "
         ">>",
         "<< /Type /Metadata /Subtype /XML /Length " + QByteArray::number(xmp.size()) + " >>\nstream\n" +
             xmp + "\nendstream",
         "<< /Title (Titolo riservato) /Author (Autore riservato) >>"},
        "/Info 9 0 R");
}

QString write_redaction_pdf(const QString& folder, const RedactionSheet& sheet) {
    const QString path = folder + "/" + sheet.name + ".pdf";
    QFile f(path);
    // The folder must already exist, as opening a file does not create it.
    if (!f.open(QIODevice::WriteOnly) || f.write(redaction_pdf(sheet)) < 0)
        throw std::runtime_error("cannot write the redaction fixture");
    return path;
}
