/*
 * Builds the form as a list of object bodies and passes it to pdf_from_objects. An object's number
 * is its place in the list, counted from 1, and the bodies refer to each other by those numbers,
 * so a new object belongs at the end. The two flags splice entries into dictionaries, and `broken`
 * also appends objects.
 */
#include "tests/support/form_pdf.h"

#include "tests/support/raw_pdf.h"

#include <QFile>
#include <QtTest>

namespace {

// The length counts the data alone, without the line break before endstream.
QByteArray stream(const QByteArray& dict, const QByteArray& data) {
    return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// A widget's /Rect from a box as the page is shown (the page is 300 points high).
QByteArray rect(const QRect& shown) {
    // PDF heights grow upwards from the bottom edge. NOME_BOX, 25 high at 20, 35, becomes [20 240
    // 220 265]. Edges are summed from the width because QRect::right() is one less.
    return "[" + QByteArray::number(shown.left()) + " " +
           QByteArray::number(300 - shown.top() - shown.height()) + " " +
           QByteArray::number(shown.left() + shown.width()) + " " + QByteArray::number(300 - shown.top()) +
           "]";
}

} // namespace

QByteArray form_pdf(bool broken, bool scripted) {
    const QByteArray widget = "/Type /Annot /Subtype /Widget /P 3 0 R /F 4 ";
    // The radio group 6 is listed as a field but its buttons are not, being reached through /Kids;
    // the annotations list the buttons 7 and 8 instead, since the group has no box of its own.
    const QByteArray fields =
        broken ? "[4 0 R 5 0 R 6 0 R 9 0 R 10 0 R 14 0 R 15 0 R 17 0 R]" : "[4 0 R 5 0 R 6 0 R 9 0 R 10 0 R]";
    const QByteArray annots = broken ? "[4 0 R 5 0 R 7 0 R 8 0 R 9 0 R 10 0 R 16 0 R 17 0 R]"
                                     : "[4 0 R 5 0 R 7 0 R 8 0 R 9 0 R 10 0 R]";
    // Leaving out the form-wide /DA when broken takes away the fallback for field 17. /CO names
    // the combo box as the field to calculate.
    const QByteArray da =
        QByteArray(broken ? "" : "/DA (/Helv 0 Tf 0 g) ") + (scripted ? "/CO [9 0 R] " : "");
    const QByteArray opening =
        scripted ? "/OpenAction << /S /JavaScript /JS (this.getField\\(\"nome\"\\).value = \"\";) >> " : "";
    const QByteArray refuse = scripted ? "/AA << /K << /S /JavaScript /JS (event.rc = false;) >> >> " : "";
    const QByteArray calculate =
        scripted ? "/AA << /C << /S /JavaScript /JS (event.value = \"Torino\";) >> >> " : "";
    // 49152 is 32768 + 16384, the flags for a radio group and for not switching the chosen button
    // off; 131072 marks a combo box. Objects 12 and 13 are the on and off appearances that the
    // check box and both buttons share.
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R " + opening + "/AcroForm << /Fields " + fields + " " + da +
            "/DR << /Font << /Helv 11 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Annots " + annots + " >>",
        // 4: text field
        "<< /FT /Tx /T (nome) /MaxLen 10 /DA (/Helv 12 Tf 0 g) " + refuse + widget + "/Rect " +
            rect(NOME_BOX) + " >>",
        // 5: check box
        "<< /FT /Btn /T (privacy) /V /Off /AS /Off /AP << /N << /Si 12 0 R /Off 13 0 R >> >> " + widget +
            "/Rect " + rect(PRIVACY_BOX) + " >>",
        // 6: radio group, 7 and 8 its buttons
        "<< /FT /Btn /Ff 49152 /T (colore) /V /Off /Kids [7 0 R 8 0 R] >>",
        "<< /Parent 6 0 R /AS /Off /AP << /N << /Rosso 12 0 R /Off 13 0 R >> >> " + widget + "/Rect " +
            rect(ROSSO_BOX) + " >>",
        "<< /Parent 6 0 R /AS /Off /AP << /N << /Verde 12 0 R /Off 13 0 R >> >> " + widget + "/Rect " +
            rect(VERDE_BOX) + " >>",
        // 9: combo box
        "<< /FT /Ch /Ff 131072 /T (citta) /Opt [(Roma) (Milano) (Torino)] /DA (/Helv 12 Tf 0 g) " +
            calculate + widget + "/Rect " + rect(CITTA_BOX) + " >>",
        // 10: read-only text field
        "<< /FT /Tx /Ff 1 /T (codice) /V (X1) /DA (/Helv 12 Tf 0 g) " + widget + "/Rect [20 20 220 45] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 15 15]", "0 0 1 rg 0 0 15 15 re f"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 15 15]", "0 g 0.5 0.5 14 14 re S"),
    };
    // These must follow the 13 objects above in this order to get the numbers 14 to 17 used in the
    // lists.
    if (broken) {
        // 14: a field without a widget; 15 and 16: a field whose widget's kids lead back to it;
        // 17: a text field without any default appearance.
        objects << "<< /FT /Tx /T (orfano) >>";
        objects << "<< /FT /Tx /T (anello) /Kids [16 0 R] >>";
        // Object 16 names 15 as both parent and kid, so a walk down the tree returns to its start.
        objects << "<< /Parent 15 0 R /Kids [15 0 R] " + widget + "/Rect [250 250 380 270] >>";
        objects << "<< /FT /Tx /T (senza_aspetto) " + widget + "/Rect [250 200 380 220] >>";
    }
    return pdf_from_objects(objects);
}

// QVERIFY returns from this function only: the test is marked as failed but goes on after the
// call.
void write_form_pdf(const QString& path, bool broken, bool scripted) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(form_pdf(broken, scripted)) > 0);
}
