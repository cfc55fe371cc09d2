/*
 * Makes scans in two steps: write_text_pdf sets lines of text as a PDF, then write_scan has
 * pdftoppm draw that file, turns the pictures if asked and binds them into a new PDF. Both report
 * trouble through QtTest macros, which by default return from the function they stand in, so a
 * caller carries on after a failure unless it checks for one.
 */
#include "tests/support/scan_fixtures.h"

#include "ops/images_to_pdf.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/tool_run.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

#include <stdexcept>

namespace {

// Parentheses and backslashes would end or alter a PDF string, so they get a backslash: "a(b"
// becomes "a\(b". Characters outside Latin-1 are lost in the conversion.
QByteArray escaped(const QString& line) {
    QByteArray out;
    for (const char c : line.toLatin1()) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

void write_text_pdf(const QString& path, const QList<QStringList>& pages, double size) {
    QList<QByteArray> objects;
    // Objects 1 to 3 are the catalog, page tree and font. Page i is then object 4 + 2i and its
    // contents 5 + 2i, so the loop below must append them in that order.
    const int first_page = 4;
    QByteArray kids;
    for (int i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(first_page + 2 * i) + " 0 R ";
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
    objects << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    const QByteArray s = QByteArray::number(size, 'f', 2);
    const QByteArray leading = QByteArray::number(size * 1.5, 'f', 2);
    for (int i = 0; i < pages.size(); ++i) {
        objects
            << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
               "/Contents " +
                   QByteArray::number(first_page + 2 * i + 1) + " 0 R >>";
        QByteArray content = "BT /F1 " + s + " Tf " + leading + " TL 60 770 Td\n";
        for (const QString& line : pages[i])
            content += "(" + escaped(line) + ") Tj T*\n";
        content += "ET\n";
        objects << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                       "endstream";
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf_from_objects(objects)) < 0)
        QFAIL(qPrintable("cannot write " + path));
}

void write_scan(const QString& text_pdf, const QString& scan_pdf, int dpi, int turn) {
    QTemporaryDir pictures;
    QVERIFY(pictures.isValid());
    const ToolRun run = run_tool(
        "pdftoppm", {"-r", QString::number(dpi), "-gray", "-png", text_pdf, pictures.filePath("page")});
    QVERIFY2(run.exit_code == 0, qPrintable(run.output));
    QStringList files;
    // pdftoppm pads page numbers with zeros to equal width, so order by name is page order.
    const QStringList names = QDir(pictures.path()).entryList({"page*.png"}, QDir::Files, QDir::Name);
    QVERIFY(!names.isEmpty());
    for (const QString& name : names) {
        QImage image(pictures.filePath(name));
        QVERIFY(!image.isNull());
        if (turn != 0)
            image = image.transformed(QTransform().rotate(turn));
        // PNG keeps its resolution per metre: 300 dpi becomes 11811. Without it the picture's size
        // on paper would not be known.
        const int per_metre = qRound(dpi / 0.0254);
        image.setDotsPerMeterX(per_metre);
        image.setDotsPerMeterY(per_metre);
        const QString file = pictures.filePath("scan-" + name);
        QVERIFY(image.save(file));
        files << file;
    }
    // Must happen before returning, when the temporary folder and the pictures in it are deleted.
    ops::write_images_pdf(files, scan_pdf);
}

// The accented letters are all in Latin-1, so escaped() keeps them.
QStringList italian_lines() {
    return {
        QString::fromUtf8("CONTRATTO DI LOCAZIONE AD USO ABITATIVO"),
        QString::fromUtf8("Tra il signor Mario Rossi, nato a Bologna, e la"),
        QString::fromUtf8("signora Giulia Bianchi si conviene quanto segue."),
        QString::fromUtf8("Il conduttore pagherà il canone entro il giorno"),
        QString::fromUtf8("cinque di ogni mese, con bonifico bancario."),
        QString::fromUtf8("La durata è di quattro anni e potrà essere"),
        QString::fromUtf8("rinnovata per un periodo di uguale durata."),
        QString::fromUtf8("Le spese condominiali sono a carico del conduttore."),
    };
}
