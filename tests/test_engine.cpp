// The engine layer: opening damaged and protected files, page bounds from the page tree, and
// rendering into images of the right size and byte layout.

#include "engine/document.h"
#include "engine/error.h"
#include "tests/support/fixtures.h"

#include <QTemporaryDir>
#include <QtTest>

// Opens and NeedsPassword both mean that open() returned a document and differ in
// needs_password(); Rejected means that it threw.
enum class Outcome { Opens, NeedsPassword, Rejected };
// Lets the type be a column of a test table, whose values travel as Qt metatypes.
Q_DECLARE_METATYPE(Outcome)

class EngineTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void opening_data();
    void opening();
    void protected_document();
    void page_bounds_data();
    void page_bounds();
    void rendering_data();
    void rendering();
    void render_keeps_row_layout();
    void render_rejects_missing_page();
};

// The page count is checked only for rows that open, so the numbers in the protected and rejected
// rows have no effect.
void EngineTest::opening_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("pages");
    QTest::newRow("valid") << "valid" << Outcome::Opens << 3;
    QTest::newRow("bad xref offset: repaired") << "bad xref offset" << Outcome::Opens << 3;
    QTest::newRow("no xref or trailer: repaired") << "no trailer" << Outcome::Opens << 3;
    // Only the first page object survives the cut; the others are not in the file at all.
    QTest::newRow("truncated: repaired") << "truncated" << Outcome::Opens << 1;
    // The count written in the file is not believed: the pages really found in the tree decide.
    QTest::newRow("page count larger than the tree") << "count too large" << Outcome::Opens << 3;
    QTest::newRow("header only") << "header only" << Outcome::Rejected << 0;
    QTest::newRow("empty file") << "empty" << Outcome::Rejected << 0;
    QTest::newRow("text named .pdf") << "text" << Outcome::Rejected << 0;
    QTest::newRow("binary noise") << "binary" << Outcome::Rejected << 0;
    QTest::newRow("protected") << "protected" << Outcome::NeedsPassword << 2;
    QTest::newRow("missing file") << "missing" << Outcome::Rejected << 0;
}

// Builds or picks the file for the row's kind, then checks one of three outcomes. The missing file
// is only a path that nothing creates.
void EngineTest::opening() {
    QFETCH(QString, kind);
    QFETCH(Outcome, outcome);
    QFETCH(int, pages);
    QString path;
    if (kind == "protected")
        path = protected_pdf_path();
    else if (kind == "missing")
        path = dir.filePath("missing.pdf");
    else
        path = write_file(dir.path(), kind + ".pdf", damaged_pdf(kind));

    switch (outcome) {
    case Outcome::Opens: {
        engine::Document doc = engine::Document::open(path);
        QVERIFY(!doc.needs_password());
        QCOMPARE(int(doc.page_bounds().size()), pages);
        // Renders the last page, which shows that a repaired document can be used and not just
        // counted. For the truncated file that is page 0.
        QVERIFY(!doc.render_page(pages - 1, 0.5).isNull());
        break;
    }
    case Outcome::NeedsPassword: {
        engine::Document doc = engine::Document::open(path);
        QVERIFY(doc.needs_password());
        break;
    }
    case Outcome::Rejected:
        // Only engine::Error is accepted as a rejection; an exception of another type escapes and
        // fails the test.
        try {
            engine::Document::open(path);
            QFAIL("a file that is not a readable PDF was opened");
        } catch (const engine::Error& e) {
            // Either MuPDF's own failure, which names the file, or the engine's verdict on it.
            QVERIFY2(QString::fromStdString(e.file()) == path || QByteArray(e.what()).contains("pagine"),
                     e.what());
        }
        break;
    }
}

void EngineTest::protected_document() {
    engine::Document doc = engine::Document::open(protected_pdf_path());
    QVERIFY(doc.needs_password());
    // A document that is still locked answers no question about its pages: it throws the specific
    // type, so a caller can tell a missing password from a damaged file.
    QVERIFY_THROWS_EXCEPTION(engine::PasswordRequired, doc.page_count());
    QVERIFY_THROWS_EXCEPTION(engine::PasswordRequired, doc.render_page(0, 1.0));
    // A wrong password returns false instead of throwing, and the same object can be tried again,
    // as the next lines do.
    QVERIFY(!doc.authenticate(engine::Secret("sbagliata")));
    QVERIFY(doc.needs_password());
    QVERIFY(doc.authenticate(engine::Secret(PROTECTED_PASSWORD)));
    QVERIFY(!doc.needs_password());
    QCOMPARE(doc.page_count(), 2);
    QCOMPARE(doc.page_bounds().front(), QRectF(0, 0, 300, 200));
}

// The spec gives width, height, rotation and crop box; the expected size is that of the page as
// shown.
void EngineTest::page_bounds_data() {
    QTest::addColumn<PageSpec>("page");
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("letter") << PageSpec{612, 792} << QSizeF(612, 792);
    QTest::newRow("A4 landscape") << PageSpec{842, 595} << QSizeF(842, 595);
    // A quarter turn swaps the sides: 612 by 792 becomes 792 by 612. The half turn below leaves
    // them alone.
    QTest::newRow("rotated 90") << PageSpec{612, 792, 90} << QSizeF(792, 612);
    QTest::newRow("rotated 270") << PageSpec{612, 792, 270} << QSizeF(792, 612);
    QTest::newRow("rotated 180") << PageSpec{612, 792, 180} << QSizeF(612, 792);
    // From (100, 100) to (400, 500) is 300 by 400; the 612 by 792 of the whole sheet no longer
    // counts.
    QTest::newRow("crop box wins") << PageSpec{612, 792, 0, QRectF(QPointF(100, 100), QPointF(400, 500))}
                                   << QSizeF(300, 400);
    // The crop applies first, giving 300 by 400, and the quarter turn then makes it 400 by 300.
    QTest::newRow("crop box and rotation")
        << PageSpec{612, 792, 90, QRectF(QPointF(0, 0), QPointF(300, 400))} << QSizeF(400, 300);
}

void EngineTest::page_bounds() {
    QFETCH(PageSpec, page);
    QFETCH(QSizeF, size);
    const QString path = dir.filePath("bounds.pdf");
    // The page of interest sits among others, so a lookup of the wrong page would show.
    write_pdf(path, {PageSpec{100, 100}, page, PageSpec{200, 300}});
    engine::Document doc = engine::Document::open(path);
    const std::vector<QRectF> bounds = doc.page_bounds();
    QCOMPARE(int(bounds.size()), 3);
    // Only the size is compared, so this says nothing about where the bounds of a cropped page
    // begin.
    QCOMPARE(bounds[1].size(), size);
    QCOMPARE(bounds[2].size(), QSizeF(200, 300));
    // The image MuPDF renders has exactly the size predicted from the bounds.
    QCOMPARE(doc.render_page(1, 0.75).size(), engine::raster_size(bounds[1], 0.75));
}

// Fractions round up to whole pixels, so no strip of the page is lost.
void EngineTest::rendering_data() {
    QTest::addColumn<QSizeF>("page");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QSize>("image");
    // 612 × 1.15 = 703.8 gives 704, and 792 × 1.15 = 910.8 gives 911.
    QTest::newRow("letter at 1.15") << QSizeF(612, 792) << 1.15 << QSize(704, 911);
    QTest::newRow("letter at 1") << QSizeF(612, 792) << 1.0 << QSize(612, 792);
    // 214.2 gives 215 and 277.2 gives 278; rounding to the nearest would give 214 and 277, so this
    // row tells the two apart.
    QTest::newRow("letter at 0.35") << QSizeF(612, 792) << 0.35 << QSize(215, 278);
    // Exactly 303 by 150: a whole result must not gain a pixel from rounding up.
    QTest::newRow("odd width at 3") << QSizeF(101, 50) << 3.0 << QSize(303, 150);
}

void EngineTest::rendering() {
    QFETCH(QSizeF, page);
    QFETCH(double, scale);
    QFETCH(QSize, image);
    const QString path = dir.filePath("render.pdf");
    write_pdf(path, {PageSpec{page.width(), page.height()}});
    engine::Document doc = engine::Document::open(path);
    // The predicted and the rendered size are each compared with the same number, so a failure
    // shows which of the two is off.
    QCOMPARE(engine::raster_size(doc.page_bounds().front(), scale), image);
    const QImage rendered = doc.render_page(0, scale);
    QCOMPARE(rendered.size(), image);
    // Three bytes a pixel and no alpha, the layout the row test below relies on.
    QCOMPARE(rendered.format(), QImage::Format_RGB888);
}

void EngineTest::render_keeps_row_layout() {
    // 101 pixels of 3 bytes make rows of 303 bytes, which Qt would pad to 304 without an explicit
    // stride: every row would then start one byte later than the last, and colours would drift.
    const QString path = dir.filePath("stride.pdf");
    write_pdf(path, {PageSpec{101, 100}});
    engine::Document doc = engine::Document::open(path);
    const QImage image = doc.render_page(0, 1.0);
    QCOMPARE(image.width(), 101);
    // Padding at the end of a row is allowed, as long as the whole row fits.
    QVERIFY(image.bytesPerLine() >= 303);
    // The blue band is drawn 36..60 points above the bottom edge; y grows downwards in the image.
    for (int y : {45, 50, 60}) {
        // On a page 100 points high the band covers rows 40 to 64, so all three rows fall inside
        // it. A drift grows with each row, which is why more than one is sampled.
        const QColor band = image.pixelColor(50, y);
        // The limits are loose, so the exact shade doesn't matter, but swapped or shifted channels
        // would fail.
        QVERIFY2(band.blue() > 150 && band.red() < 100,
                 qPrintable(QString("row %1: %2").arg(y).arg(band.name())));
    }
    QCOMPARE(image.pixelColor(50, 95), QColor(Qt::white));
    // The last pixel of the last row, where a drift of one byte a row would have grown to 99
    // bytes, or 33 pixels.
    QCOMPARE(image.pixelColor(100, 99), QColor(Qt::white));
}

// Pages count from 0, so a document of two has pages 0 and 1; 2 is the first number past the end
// and -1 the first before the start.
void EngineTest::render_rejects_missing_page() {
    const QString path = dir.filePath("two.pdf");
    write_pdf(path, pages_of(2));
    engine::Document doc = engine::Document::open(path);
    QVERIFY_THROWS_EXCEPTION(engine::Error, doc.render_page(2, 1.0));
    QVERIFY_THROWS_EXCEPTION(engine::Error, doc.render_page(-1, 1.0));
}

QTEST_GUILESS_MAIN(EngineTest)
#include "test_engine.moc"
