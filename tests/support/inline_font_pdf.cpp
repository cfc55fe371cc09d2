#include "tests/support/inline_font_pdf.h"

#include "tests/support/raw_pdf.h"

#include <QList>

QByteArray inline_font_pdf(const QByteArray& word, int pages, int padding) {
    static const QByteArray fonts[] = {"Helvetica", "Times-Roman", "Courier", "Helvetica-Bold"};
    QByteArray resources = "<< /Font <<";
    for (int f = 0; f < 4; ++f)
        resources += " /F" + QByteArray::number(f + 1) + " << /Type /Font /Subtype /Type1 /BaseFont /" +
                     fonts[f] + " /Encoding /WinAnsiEncoding >>";
    resources += " >> >>";

    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
    for (int i = 0; i < padding; ++i)
        objects << "<< /Unused " + QByteArray::number(i) + " >>";
    QByteArray kids;
    for (int page = 0; page < pages; ++page) {
        const int page_number = int(objects.size()) + 1;
        QByteArray content;
        for (int f = 0; f < 4; ++f)
            content += "BT /F" + QByteArray::number(f + 1) + " 20 Tf 20 " + QByteArray::number(160 - 40 * f) +
                       " Td (" + word + " " + QByteArray::number(page + 1) + ") Tj ET\n";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources " + resources +
                       " /Contents " + QByteArray::number(page_number + 1) + " 0 R >>";
        objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                       "\nendstream";
        kids += QByteArray::number(page_number) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return pdf_from_objects(objects);
}
