// Redaction marked by text and by area and applied, on an upright, a turned and a cropped page,
// the output read by poppler and qpdf: the text is gone from the file (not hidden under a box)
// while the rest of its line stays where it was, the covered pixels of a picture are black in the
// picture's own data, a form field under a mark is gone with its value, and the metadata goes
// when asked for.

#include "engine/document.h"
#include "engine/error.h"
#include "engine/outline.h"
#include "engine/outline_edit.h"
#include "engine/redaction.h"
#include "engine/save.h"
#include "ops/redact.h"
#include "tests/support/independent_reader.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/redaction_pdf.h"
#include "tests/support/tool_run.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

double word_left(const QString& path, const QString& word) {
    for (const PopplerWord& w : poppler_words(path, 1))
        if (w.text == word)
            return w.box.left();
    return -1;
}

// The picture as pdfimages takes it out of the file.
QImage extracted_picture(const QString& path, const QString& folder) {
    const ToolRun run = run_tool("pdfimages", {"-png", path, folder + "/picture"});
    if (run.exit_code != 0)
        return {};
    return QImage(folder + "/picture-000.png").convertToFormat(QImage::Format_Grayscale8);
}

} // namespace

class RedactionTest : public QObject {
    Q_OBJECT

private slots:
    void applied_marks_remove_what_they_cover_data();
    void applied_marks_remove_what_they_cover();
    void a_text_mark_leaves_the_neighbouring_lines();
    void a_text_found_nowhere_writes_nothing();
    void a_field_holding_the_text_goes();
    void nothing_marked_is_refused();
    void a_page_that_cannot_be_filtered_is_refused_data();
    void a_page_that_cannot_be_filtered_is_refused();
    void marks_can_be_counted_before_they_are_applied();
    void marks_on_a_long_document_land_on_their_pages();
};

void RedactionTest::applied_marks_remove_what_they_cover_data() {
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("metadata");
    QTest::newRow("upright, metadata removed") << "diritta" << true;
    QTest::newRow("turned") << "girata" << false;
    QTest::newRow("cropped") << "ritagliata" << false;
}

void RedactionTest::applied_marks_remove_what_they_cover() {
    QFETCH(QString, sheet);
    QFETCH(bool, metadata);
    QTemporaryDir dir;
    const RedactionSheet s = redaction_sheet(sheet);
    const QString in = write_redaction_pdf(dir.path(), s);
    const QString out = dir.filePath("oscurato.pdf");
    const double via_before = word_left(in, "via");
    QVERIFY(via_before > 0);

    ops::RedactOptions options;
    options.texts = {"ROSSI"}; // as the find bar matches: letter case ignored
    options.areas = {{0, shown_rect(s, PICTURE_LEFT_HALF)}, {0, shown_rect(s, FIELD_AREA)}};
    options.metadata = metadata;
    {
        // A bookmark whose title holds the text too.
        engine::Document outlined = engine::Document::open(in);
        engine::OutlineEdit add;
        add.title = "Scheda di Mario Rossi";
        engine::edit_outline(outlined, add);
        engine::save_document(outlined, in);
    }
    engine::Document doc = engine::Document::open(in);
    ops::write_redaction(doc, in, engine::Secret(), options, out);

    QVERIFY(qpdf_check(out));
    QCOMPARE(engine::read_outline(engine::Document::open(out)).entries.at(0).title,
             QString("Scheda di Mario █████"));
    const QString text = poppler_text(out);
    QVERIFY2(!text.contains("Rossi"), qPrintable(text));
    QVERIFY2(text.contains("Nome: Mario") && text.contains("via Roma"), qPrintable(text));
    QCOMPARE_LT(qAbs(word_left(out, "via") - via_before), 0.5); // the rest of the line stays put

    const QByteArray raw = qpdf_uncompressed(out);
    QVERIFY(!raw.contains("Rossi") && !raw.contains("Ross"));
    QVERIFY(!raw.contains("RIS-4711")); // the field under a mark is gone with its value
    QVERIFY(raw.contains("via Roma") || raw.contains("via"));
    QCOMPARE(!raw.contains("Titolo riservato"), metadata);
    QCOMPARE(!raw.contains("Titolo nascosto"), metadata);
    QVERIFY(!raw.contains("/Redact")); // the marks themselves are applied and gone

    const QImage picture = extracted_picture(out, dir.path());
    QCOMPARE(picture.size(), QSize(10, 10));
    // Exactly the columns under the area: it ends on the edge between the fifth and the sixth.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            QCOMPARE(qGray(picture.pixel(x, y)), x < 5 ? 0 : 200);

    // What was seen under the area is black on the page as poppler draws it.
    const QRectF area = shown_rect(s, PICTURE_LEFT_HALF).intersected(QRectF(QPointF(), s.box.size()));
    tool_output("pdftoppm", {"-cropbox", "-r", "72", "-png", "-singlefile", out, dir.filePath("page")});
    const QImage page = QImage(dir.filePath("page.png")).convertToFormat(QImage::Format_Grayscale8);
    QCOMPARE(qGray(page.pixel(area.center().toPoint())), 0);
    const QRectF right_half = shown_rect(s, PICTURE_LEFT_HALF.translated(50, 0));
    QCOMPARE(qGray(page.pixel(right_half.center().toPoint())), 200);
}

// Lines set close together: a text marked on one leaves the lines above and below whole.
void RedactionTest::a_text_mark_leaves_the_neighbouring_lines() {
    QTemporaryDir dir;
    const QByteArray content =
        "BT /F1 12 Tf 72 700 Td (Prima riga sopra la parola nascosta) Tj 0 -13 Td (Riga con "
        "Segreto qui) Tj 0 -13 Td (Terza riga sotto la parola nascosta) Tj ET";
    const QString in = dir.filePath("righe.pdf");
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pdf_from_objects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << "
         "/F1 4 0 R >> >> /Contents 5 0 R >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream"}));
    file.close();
    const QString out = dir.filePath("oscurato.pdf");
    ops::RedactOptions options;
    options.texts = {"Segreto"};
    engine::Document doc = engine::Document::open(in);
    ops::write_redaction(doc, in, engine::Secret(), options, out);
    const QString text = QString::fromUtf8(run_tool("pdftotext", {out, "-"}).standard_output);
    QVERIFY2(!text.contains("Segreto"), qPrintable(text));
    QVERIFY2(text.contains("Prima riga sopra la parola nascosta"), qPrintable(text));
    QVERIFY2(text.contains("Terza riga sotto la parola nascosta"), qPrintable(text));
    QVERIFY2(text.contains("Riga con"), qPrintable(text));
}

void RedactionTest::a_text_found_nowhere_writes_nothing() {
    QTemporaryDir dir;
    const QString in = write_redaction_pdf(dir.path(), redaction_sheet("diritta"));
    const QString out = dir.filePath("oscurato.pdf");
    ops::RedactOptions options;
    options.texts = {"Rossi", "Bianchi"};
    engine::Document doc = engine::Document::open(in);
    try {
        ops::write_redaction(doc, in, engine::Secret(), options, out);
        QFAIL("a text found nowhere was not refused");
    } catch (const engine::Error& e) {
        QVERIFY2(QString::fromStdString(e.what()).contains("testo non trovato"), e.what());
    }
    QVERIFY(!QFile::exists(out));
}

// A field whose value holds a searched text leaves the form, value and appearance with it.
void RedactionTest::a_field_holding_the_text_goes() {
    QTemporaryDir dir;
    const QString in = write_redaction_pdf(dir.path(), redaction_sheet("girata"));
    const QString out = dir.filePath("oscurato.pdf");
    ops::RedactOptions options;
    options.texts = {"ris-4711"};
    engine::Document doc = engine::Document::open(in);
    ops::write_redaction(doc, in, engine::Secret(), options, out);
    const QByteArray raw = qpdf_uncompressed(out);
    QVERIFY(!raw.contains("RIS-4711") && !raw.contains("/Widget"));
    QVERIFY(poppler_text(out).contains("Rossi")); // nothing else went
}

void RedactionTest::nothing_marked_is_refused() {
    QTemporaryDir dir;
    const QString in = write_redaction_pdf(dir.path(), redaction_sheet("diritta"));
    const QString out = dir.filePath("oscurato.pdf");
    engine::Document doc = engine::Document::open(in);
    QVERIFY_THROWS_EXCEPTION(engine::Error, ops::write_redactions(doc, false, out));
    QVERIFY(!QFile::exists(out));
}

void RedactionTest::marks_can_be_counted_before_they_are_applied() {
    QTemporaryDir dir;
    const QString in = write_redaction_pdf(dir.path(), redaction_sheet("diritta"));
    const QString marked = dir.filePath("segnato.pdf");
    engine::Document doc = engine::Document::open(in);
    QCOMPARE(ops::write_text_marks(doc, in, engine::Secret(), "rossi", marked), 1);
    engine::Document again = engine::Document::open(marked);
    QCOMPARE(engine::redaction_mark_count(again), 1);
    // Until applied, a mark hides nothing: the text is still there for every reader.
    QVERIFY(poppler_text(marked).contains("Rossi"));
    QVERIFY(qpdf_uncompressed(marked).contains("/Redact"));
}

// A document long enough to be searched on several threads: each place is marked on its own page
// and at its own line, so a mark landing on another page would take letters of a line there.
void RedactionTest::marks_on_a_long_document_land_on_their_pages() {
    constexpr int PAGES = 400;
    constexpr int LINES = 20;
    const auto holds_word = [](int page) { return page % 7 == 3; };
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    QByteArray kids;
    for (int page = 0; page < PAGES; ++page) {
        QByteArray content = "BT /F1 11 Tf";
        for (int line = 0; line < LINES; ++line) {
            const QByteArray words = holds_word(page) && line == page % LINES ? " Segreto" : "";
            content += " 1 0 0 1 72 " + QByteArray::number(740 - line * 24) + " Tm (Linea " +
                       QByteArray::number(line) + words + " pagina " + QByteArray::number(page + 1) + ") Tj";
        }
        content += " ET";
        const int page_object = int(objects.size()) + 1;
        objects.append(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
            ">> >> /Contents " +
            QByteArray::number(page_object + 1) + " 0 R >>");
        objects.append("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
                       "\nendstream");
        kids += QByteArray::number(page_object) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(PAGES) + " >>";
    QTemporaryDir dir;
    const QString in = dir.filePath("lungo.pdf");
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pdf_from_objects(objects));
    file.close();

    const QString marked = dir.filePath("segnato.pdf");
    engine::Document doc = engine::Document::open(in);
    int expected = 0;
    for (int page = 0; page < PAGES; ++page)
        expected += holds_word(page) ? 1 : 0;
    QCOMPARE(ops::write_text_marks(doc, in, engine::Secret(), "segreto", marked), expected);
    engine::Document again = engine::Document::open(marked);
    const QString out = dir.filePath("oscurato.pdf");
    ops::write_redactions(again, false, out);

    const QString text = poppler_text(out);
    QVERIFY(!text.contains("Segreto"));
    for (int page = 0; page < PAGES; ++page)
        for (int line = 0; line < LINES; ++line) {
            const QString rest = holds_word(page) && line == page % LINES
                                     ? QString("pagina %1").arg(page + 1)
                                     : QString("Linea %1 pagina %2").arg(line).arg(page + 1);
            QVERIFY2(text.contains(rest), qPrintable(QString("page %1 line %2").arg(page + 1).arg(line)));
        }
}

// Text drawn by a tiling pattern under a mark, the pattern named by the page or only by a form
// it draws: MuPDF's filter cannot reach into the pattern however deep it is named, so the page is
// refused by its number and nothing is written, never redacted by half.
void RedactionTest::a_page_that_cannot_be_filtered_is_refused_data() {
    QTest::addColumn<QByteArray>("pdf");
    const QByteArray tile = "BT /F1 12 Tf 2 10 Td (Segreto) Tj ET";
    const QByteArray pattern =
        "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 60 30] /XStep 60 /YStep 30 "
        "/Resources << /Font << /F1 4 0 R >> >> /Length " +
        QByteArray::number(tile.size()) + " >>\nstream\n" + tile + "\nendstream";
    const QByteArray font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const QByteArray fill = "/Pattern cs /P0 scn 20 100 200 100 re f";
    const QByteArray on_page = "BT /F1 14 Tf 20 250 Td (Ciao mondo) Tj ET " + fill;
    QTest::newRow("named by the page") << pdf_from_objects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /Font << /F1 4 0 R >> /Pattern "
         "<< /P0 6 0 R >> >> /Contents 5 0 R >>",
         font, "<< /Length " + QByteArray::number(on_page.size()) + " >>\nstream\n" + on_page + "\nendstream",
         pattern});
    const QByteArray by_form = "BT /F1 14 Tf 20 250 Td (Ciao mondo) Tj ET /Fm0 Do";
    QTest::newRow("named by a form") << pdf_from_objects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /Font << /F1 4 0 R >> /XObject "
         "<< /Fm0 7 0 R >> >> /Contents 5 0 R >>",
         font, "<< /Length " + QByteArray::number(by_form.size()) + " >>\nstream\n" + by_form + "\nendstream",
         pattern,
         "<< /Type /XObject /Subtype /Form /BBox [0 0 400 300] /Resources << /Pattern << /P0 6 0 R >> >> "
         "/Length " +
             QByteArray::number(fill.size()) + " >>\nstream\n" + fill + "\nendstream"});
}

void RedactionTest::a_page_that_cannot_be_filtered_is_refused() {
    QFETCH(QByteArray, pdf);
    QTemporaryDir dir;
    const QString in = dir.filePath("motivo.pdf");
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size());
    file.close();
    const QString out = dir.filePath("oscurato.pdf");
    ops::RedactOptions options;
    options.areas = {{0, QRectF(20, 100, 200, 100)}};
    engine::Document doc = engine::Document::open(in);
    try {
        ops::write_redaction(doc, in, engine::Secret(), options, out);
        QFAIL("a page whose pattern stays under the mark was not refused");
    } catch (const engine::Error& e) {
        QVERIFY2(QString::fromStdString(e.what()).startsWith("la pagina 1 non si può oscurare"), e.what());
    }
    QVERIFY(!QFile::exists(out));

    // The same page with the mark away from the pattern is redacted.
    options.areas = {{0, QRectF(20, 30, 200, 30)}};
    engine::Document again = engine::Document::open(in);
    ops::write_redaction(again, in, engine::Secret(), options, out);
    QVERIFY(!poppler_text(out).contains("Ciao"));
}

QTEST_GUILESS_MAIN(RedactionTest)
#include "test_redaction.moc"
