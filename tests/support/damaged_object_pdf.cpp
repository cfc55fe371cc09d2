#include "tests/support/damaged_object_pdf.h"

#include "tests/support/raw_pdf.h"

namespace {

// Sends object `num`'s entry of the cross-reference table to `offset`, in place.
QByteArray with_entry_at(QByteArray pdf, int num, qsizetype offset) {
    const qsizetype table = pdf.lastIndexOf("\nxref\n");
    const qsizetype line = pdf.indexOf("0000000000 65535 f \n", table) + 20 * num;
    pdf.replace(line, 10, QByteArray::number(offset).rightJustified(10, '0'));
    return pdf;
}

} // namespace

QByteArray damaged_object_pdf(DamagedObject damaged) {
    const bool kid = damaged == DamagedObject::Kid;
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %1 200] /Resources << /Font << /F1 "
                            "6 0 R >> >> /Contents 7 0 R >>";
    const QByteArray contents = "BT /F1 24 Tf 20 100 Td (Pagina) Tj ET";
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        kid ? "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"
            : "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        QByteArray(page).replace("%1", "300"),
        QByteArray(page).replace("%1", "301"),
        // A dictionary cut short by a number where a key belongs: no reader takes it as a page.
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 302 200] 12 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + QByteArray::number(contents.size()) + " >>\nstream\n" + contents + "\nendstream",
        "<< /Orphan true >>",
    };
    const QByteArray pdf = pdf_from_objects(objects);
    // The "obj" keyword of the catalog: a parser sent there finds no object number.
    const qsizetype nowhere = pdf.indexOf("1 0 obj") + 4;
    const int num = damaged == DamagedObject::Unreferenced ? 8 : damaged == DamagedObject::FirstPage ? 3 : 6;
    return with_entry_at(pdf, num, nowhere);
}
