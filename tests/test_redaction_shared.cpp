// Redaction of pages that share what they draw: one content stream (alone or in an array), one
// picture, one form and one font drawn by three pages, each page marked elsewhere or not at all.
// Read by poppler and qpdf, each page loses what its own marks cover and nothing that another
// page's marks cover, the shared font stays one object, and "Annulla" midway writes nothing.

#include "engine/document.h"
#include "engine/redaction.h"
#include "engine/work_progress.h"
#include "ops/redact.h"
#include "tests/support/independent_reader.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/tool_run.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int PAGES = 3;

// Three 400 × 300 pages drawing the same content through `contents` ("5 0 R" or "[5 0 R]"): the
// line "Alfa Beta Gamma", a 10 × 10 grey picture (every sample 200) at (250, 20)–(350, 120) and a
// form holding the line "Modulo Delta Epsilon", every resource shared, one font for all.
QString write_shared_pdf(const QString& folder, const QByteArray& contents) {
    const QByteArray content =
        "BT /F1 14 Tf 20 250 Td (Alfa Beta Gamma) Tj ET q 100 0 0 100 250 20 cm /Im0 Do Q "
        "/Fm0 Do";
    const QByteArray form = "BT /F1 12 Tf 20 150 Td (Modulo Delta Epsilon) Tj ET";
    const QByteArray samples(100, char(200));
    QByteArray kids;
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    objects << "<< /Font << /F1 4 0 R >> /XObject << /Im0 6 0 R /Fm0 7 0 R >> >>"
            << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
            << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream"
            << "<< /Type /XObject /Subtype /Image /Width 10 /Height 10 /ColorSpace /DeviceGray "
               "/BitsPerComponent 8 /Length 100 >>\nstream\n" +
                   samples + "\nendstream"
            << "<< /Type /XObject /Subtype /Form /BBox [0 0 400 300] /Resources << /Font << /F1 4 0 R >> >> "
               "/Length " +
                   QByteArray::number(form.size()) + " >>\nstream\n" + form + "\nendstream";
    for (int i = 0; i < PAGES; ++i) {
        kids += QByteArray::number(objects.size() + 1) + " 0 R ";
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources 3 0 R /Contents " +
                       contents + " >>";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(PAGES) + " >>";
    const QString path = folder + "/condivise.pdf";
    QFile file(path);
    const QByteArray pdf = pdf_from_objects(objects);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    return path;
}

QRectF word_box(const QString& path, int page, const QString& word) {
    for (const PopplerWord& w : poppler_words(path, page))
        if (w.text == word)
            return w.box;
    return {};
}

QString page_text(const QString& path, int page) {
    return QString::fromUtf8(
        tool_output("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), path, "-"}));
}

// The picture of each page, as pdfimages takes them out of the file, in page order.
QList<QImage> page_pictures(const QString& path, const QString& folder) {
    if (run_tool("pdfimages", {"-png", "-p", path, folder + "/picture"}).exit_code != 0)
        return {};
    QList<QImage> pictures;
    for (const QString& name : QDir(folder).entryList({"picture-*.png"}, QDir::Files, QDir::Name))
        pictures << QImage(folder + "/" + name).convertToFormat(QImage::Format_Grayscale8);
    return pictures;
}

// The picture's columns from `from` to `to` (exclusive) are black, every other 200.
bool black_columns(const QImage& picture, int from, int to) {
    if (picture.size() != QSize(10, 10))
        return false;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if (qGray(picture.pixel(x, y)) != (x >= from && x < to ? 0 : 200))
                return false;
    return true;
}

} // namespace

class RedactionSharedTest : public QObject {
    Q_OBJECT

private slots:
    void each_page_loses_only_what_its_marks_cover_data();
    void each_page_loses_only_what_its_marks_cover();
    void a_picture_drawn_any_way_is_blackened_data();
    void a_picture_drawn_any_way_is_blackened();
    void cancelled_midway_writes_nothing();
};

void RedactionSharedTest::each_page_loses_only_what_its_marks_cover_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("one stream") << QByteArray("5 0 R");
    QTest::newRow("an array of one stream") << QByteArray("[5 0 R]");
}

void RedactionSharedTest::each_page_loses_only_what_its_marks_cover() {
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    const QString in = write_shared_pdf(dir.path(), contents);
    QVERIFY(!in.isEmpty());
    for (int page = 1; page <= PAGES; ++page)
        QVERIFY(page_text(in, page).contains("Alfa Beta Gamma"));

    // Page 1: "Alfa", the form's "Delta" and the picture's left half; page 2: "Gamma" and the
    // picture's right half (the page is upright: y runs down from 300); page 3: nothing.
    ops::RedactOptions options;
    options.areas = {{0, word_box(in, 1, "Alfa")},
                     {0, word_box(in, 1, "Delta")},
                     {0, QRectF(250, 180, 50, 100)},
                     {1, word_box(in, 2, "Gamma")},
                     {1, QRectF(300, 180, 50, 100)}};
    for (const ops::RedactionArea& area : options.areas)
        QVERIFY(!area.rect.isEmpty());
    const QString out = dir.filePath("oscurato.pdf");
    engine::Document doc = engine::Document::open(in);
    ops::write_redaction(doc, in, engine::Secret(), options, out);
    QVERIFY(qpdf_check(out));

    const QString first = page_text(out, 1), second = page_text(out, 2), third = page_text(out, 3);
    QVERIFY2(!first.contains("Alfa") && first.contains("Beta Gamma"), qPrintable(first));
    QVERIFY2(!first.contains("Delta") && first.contains("Modulo") && first.contains("Epsilon"),
             qPrintable(first));
    QVERIFY2(!second.contains("Gamma") && second.contains("Alfa Beta"), qPrintable(second));
    QVERIFY2(second.contains("Modulo Delta Epsilon"), qPrintable(second));
    QVERIFY2(third.contains("Alfa Beta Gamma") && third.contains("Modulo Delta Epsilon"), qPrintable(third));

    const QList<QImage> pictures = page_pictures(out, dir.path());
    QCOMPARE(pictures.size(), PAGES);
    QVERIFY(black_columns(pictures[0], 0, 5));
    QVERIFY(black_columns(pictures[1], 5, 10));
    QVERIFY(black_columns(pictures[2], 0, 0));

    // The font every page uses stays one object, not a copy for each page redacted.
    QCOMPARE(qpdf_uncompressed(out).count("/BaseFont /Helvetica"), 1);
}

void RedactionSharedTest::a_picture_drawn_any_way_is_blackened_data() {
    const QByteArray samples(100, char(200));
    const QByteArray inline_picture =
        "q 100 0 0 100 250 20 cm BI /W 10 /H 10 /CS /G /BPC 8 ID " + samples + " EI Q";
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QByteArray>("form_resources");
    QTest::newRow("inline, in the page") << inline_picture << QByteArray("") << QByteArray("");
    QTest::newRow("inline, in a form") << QByteArray("/Fm0 Do") << inline_picture << QByteArray("");
    QTest::newRow("a form's own picture")
        << QByteArray("/Fm0 Do") << QByteArray("q 100 0 0 100 250 20 cm /Im0 Do Q")
        << QByteArray("/Resources << /XObject << /Im0 6 0 R >> >>");
}

// A picture under a mark has its covered pixels blackened wherever the page draws it from: its
// content, a form, a form's own resources.
void RedactionSharedTest::a_picture_drawn_any_way_is_blackened() {
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, form);
    QFETCH(QByteArray, form_resources);
    QTemporaryDir dir;
    const QByteArray samples(100, char(200));
    const QByteArray pdf = pdf_from_objects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /XObject << /Fm0 7 0 R >> >> "
         "/Contents 5 0 R >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         "<< /Length " + QByteArray::number(page.size()) + " >>\nstream\n" + page + "\nendstream",
         "<< /Type /XObject /Subtype /Image /Width 10 /Height 10 /ColorSpace /DeviceGray /BitsPerComponent 8 "
         "/Length 100 >>\nstream\n" +
             samples + "\nendstream",
         "<< /Type /XObject /Subtype /Form /BBox [0 0 400 300] " + form_resources + " /Length " +
             QByteArray::number(form.size()) + " >>\nstream\n" + form + "\nendstream"});
    const QString in = dir.filePath("figura.pdf");
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size());
    file.close();
    const QString out = dir.filePath("oscurato.pdf");
    ops::RedactOptions options;
    options.areas = {{0, QRectF(250, 180, 50, 100)}};
    engine::Document doc = engine::Document::open(in);
    ops::write_redaction(doc, in, engine::Secret(), options, out);
    // No picture is left with its covered pixels; a picture of the file's own objects stays with
    // the rest of its pixels. (MuPDF 1.21 writes back no inline picture made from pixels: a partly
    // covered one leaves the page whole.)
    const QList<QImage> pictures = page_pictures(out, dir.path());
    QCOMPARE_LE(pictures.size(), 1);
    if (!page.contains("BI") && !form.contains("BI"))
        QCOMPARE(pictures.size(), 1);
    for (const QImage& picture : pictures)
        QVERIFY(black_columns(picture, 0, 5));
}

// "Annulla" while the marks are applied: the work stops and the target is never written.
void RedactionSharedTest::cancelled_midway_writes_nothing() {
    QTemporaryDir dir;
    const QString in = write_shared_pdf(dir.path(), "5 0 R");
    QVERIFY(!in.isEmpty());
    engine::Document doc = engine::Document::open(in);
    for (int page = 0; page < PAGES; ++page)
        engine::add_redaction_mark(doc, page, {QRectF(10, 30, 200, 30)});
    engine::CancelSwitch stop;
    engine::WorkProgress progress;
    progress.cancel = &stop;
    progress.report = [&](int done, int) {
        if (done == 2)
            stop.cancel();
    };
    const QString out = dir.filePath("oscurato.pdf");
    QVERIFY_THROWS_EXCEPTION(engine::Cancelled, ops::write_redactions(doc, false, out, progress));
    QVERIFY(!QFile::exists(out));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"condivise.pdf"});
}

QTEST_GUILESS_MAIN(RedactionSharedTest)
#include "test_redaction_shared.moc"
