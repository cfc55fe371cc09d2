// The text watermark: where its baseline starts, that it is placed and turned as the page is shown
// whatever the page's /Rotate, its colour and real fill opacity, the face chosen for the text, and
// a watermark written onto its own file. Output is read back with poppler, not our engine.

#include "engine/document.h"
#include "engine/error.h"
#include "ops/font_choice.h"
#include "ops/watermark.h"
#include "tests/support/fixtures.h"
#include "tests/support/independent_reader.h"
#include "tests/support/page_tree_pdf.h"
#include "tests/support/windows_left.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <numbers>

using Rotation = std::optional<int>;
// Test tables store their cells as QVariant, so both types must be registered before addColumn and
// QFETCH can carry them. An empty Rotation in a row means the page tree sets no rotation of its
// own.
Q_DECLARE_METATYPE(Rotation)
Q_DECLARE_METATYPE(WatermarkPosition)

namespace {

// A run of full blocks: a solid band from below the baseline to above the cap height, so any
// point inside it is covered by the text's fill.
const QString BAND = QString(8, QChar(0x2588));

// Page `page` (1-based) as pdftoppm draws it at one pixel per point, as shown (rotation applied).
QImage poppler_render(const QString& path, int page, const QString& stem) {
    const QString n = QString::number(page);
    // The call blocks until pdftoppm ends. With -singlefile the output is exactly stem.png, with
    // no page number added, and the load below relies on that name.
    QProcess::execute("pdftoppm", {"-r", "72", "-png", "-singlefile", "-f", n, "-l", n, path, stem});
    return QImage(stem + ".png");
}

// The point `along` points along the baseline from `origin` and `up` points above it, for a text
// turned `angle` degrees counter-clockwise on a page with y downwards.
QPoint on_text(QPointF origin, double angle, double along, double up) {
    // Example: at 90 degrees, 120 along and 12 up give origin.x - 12 and origin.y - 120, so the
    // text climbs the page and its upper side faces left.
    const double r = angle * std::numbers::pi / 180;
    return QPointF(origin.x() + along * std::cos(r) - up * std::sin(r),
                   origin.y() - along * std::sin(r) - up * std::cos(r))
        .toPoint();
}

bool reddish(QRgb pixel) {
    // White, grey, black and pure blue all have red equal to green and give 0. The mark's red at
    // 70% over white gives about 228 - 85 = 143, well past the limit.
    return qRed(pixel) - qGreen(pixel) > 30;
}

} // namespace

// One temporary directory serves the whole run, so each test uses file names of its own, and the
// rows of one test overwrite the same files in turn.
class WatermarkTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    // Hidden files are listed too, so a partial output whose name starts with a dot is also found.
    QStringList leftovers() const {
        return QDir(dir.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden);
    }

private slots:
    // QtTest calls this after every test function and every data row, so a failure here points to
    // the row that has just run.
    void cleanup() { QVERIFY(no_windows_left()); }
    void baseline_data();
    void baseline();
    void placed_as_the_page_is_shown_data();
    void placed_as_the_page_is_shown();
    void turned_by_the_angle_data();
    void turned_by_the_angle();
    void fill_opacity_data();
    void fill_opacity();
    void face_for_the_text_data();
    void face_for_the_text();
    void character_no_font_has();
    void empty_text_still_writes();
    void rewrites_its_own_file();
    void keeps_the_protection();
};

// The expected x is half the page width less 140: 595 / 2 - 140 = 157.5. The expected y is 0.18,
// 0.5 or 0.82 of the height, measured downwards: 0.18 * 842 = 151.56 for the top. On a page
// narrower than 280 the start falls left of the page, as 200 / 2 - 140 = -40, and it is not
// clamped to the edge.
void WatermarkTest::baseline_data() {
    QTest::addColumn<QSizeF>("page");
    QTest::addColumn<WatermarkPosition>("position");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("A4 centre") << QSizeF(595, 842) << WatermarkPosition::Centre << QPointF(157.5, 421);
    QTest::newRow("A4 top") << QSizeF(595, 842) << WatermarkPosition::Top << QPointF(157.5, 151.56);
    QTest::newRow("A4 bottom") << QSizeF(595, 842) << WatermarkPosition::Bottom << QPointF(157.5, 690.44);
    QTest::newRow("Letter centre") << QSizeF(612, 792) << WatermarkPosition::Centre << QPointF(166, 396);
    QTest::newRow("Letter top") << QSizeF(612, 792) << WatermarkPosition::Top << QPointF(166, 142.56);
    QTest::newRow("Letter bottom") << QSizeF(612, 792) << WatermarkPosition::Bottom << QPointF(166, 649.44);
    QTest::newRow("narrower than 280") << QSizeF(200, 100) << WatermarkPosition::Centre << QPointF(-40, 50);
}

void WatermarkTest::baseline() {
    QFETCH(QSizeF, page);
    QFETCH(WatermarkPosition, position);
    QFETCH(QPointF, expected);
    const QPointF got = ops::watermark_baseline(page, position);
    // Products such as 0.18 * 842 are not exact in binary, hence a tiny tolerance in place of
    // equality.
    QVERIFY2(std::abs(got.x() - expected.x()) < 1e-9 && std::abs(got.y() - expected.y()) < 1e-9,
             qPrintable(QString("(%1, %2)").arg(got.x()).arg(got.y())));
}

void WatermarkTest::placed_as_the_page_is_shown_data() {
    QTest::addColumn<QList<TreePage>>("pages");
    QTest::addColumn<Rotation>("tree");
    QTest::addColumn<WatermarkPosition>("position");
    // The rotation of -90 checks that a negative value is handled like 270. The last page is only
    // 250 wide, so its baseline starts at 125 - 140 = -15, off the left edge.
    const QList<TreePage> mixed = {TreePage{595, 842, 0, {}},   TreePage{842, 595, 0, {}},
                                   TreePage{595, 842, 90, {}},  TreePage{612, 792, 180, {}},
                                   TreePage{595, 842, -90, {}}, TreePage{250, 400, 0, {}}};
    QTest::newRow("mixed sizes and rotations, centre") << mixed << Rotation() << WatermarkPosition::Centre;
    QTest::newRow("mixed sizes and rotations, top") << mixed << Rotation() << WatermarkPosition::Top;
    // The first crop box is 495 by 642 with its corner at 50,100. A mark placed from the corner of
    // the full page, or sized by it, would miss the expected start. Rotated pages also swap the
    // two sides.
    QTest::newRow("crop boxes off the origin, top")
        << QList<TreePage>{TreePage{595, 842, 0, {}, "50 100 545 742"},
                           TreePage{595, 842, 90, {}, "50 100 545 742"},
                           TreePage{842, 595, 270, {}, "300 50 842 500"}}
        << Rotation() << WatermarkPosition::Top;
    // Neither page has a rotation of its own, so 270 can come only from the tree, and the 595 by
    // 842 page is shown as 842 by 595.
    QTest::newRow("rotation inherited from the tree, bottom")
        << QList<TreePage>{TreePage{595, 842, {}, {}}, TreePage{842, 595, {}, {}}} << Rotation(270)
        << WatermarkPosition::Bottom;
}

void WatermarkTest::placed_as_the_page_is_shown() {
    QFETCH(QList<TreePage>, pages);
    QFETCH(Rotation, tree);
    QFETCH(WatermarkPosition, position);
    const QString source = path("placed.pdf");
    const QString target = path("placed_out.pdf");
    write_page_tree_pdf(source, pages, tree);
    engine::Document doc = engine::Document::open(source);
    const std::vector<QRectF> shown = doc.page_bounds();
    // The option values are, in order, text, font size, opacity in percent, angle in degrees and
    // position.
    ops::write_watermark(doc, WatermarkOptions{"Zelkora", 48, 18, 0, position}, target);

    for (int i = 0; i < pages.size(); ++i) {
        const QList<PopplerWord> words = poppler_words(target, i + 1);
        QCOMPARE(words.size(), 1);
        QCOMPARE(words[0].text, QString("Zelkora"));
        const QRectF box = words[0].box;
        // The expected start comes from the size of the page as shown, while the word's box is
        // poppler's reading of the output, so the two sides of the comparison have separate
        // sources.
        const QPointF start = ops::watermark_baseline(shown[size_t(i)].size(), position);
        const QString where = QString("page %1: word at %2,%3-%4,%5, baseline start %6,%7")
                                  .arg(i + 1)
                                  .arg(box.left())
                                  .arg(box.top())
                                  .arg(box.right())
                                  .arg(box.bottom())
                                  .arg(start.x())
                                  .arg(start.y());
        // Upright as the reader sees the page: wider than tall, starting at the baseline start,
        // the baseline inside the box between the caps and the descenders.
        QVERIFY2(box.width() > 2 * box.height(), qPrintable(where));
        QVERIFY2(std::abs(box.left() - start.x()) < 1.5, qPrintable(where));
        // For a baseline at 421 and size 48, the box must begin above 391 and end between 421 and
        // 436. Text drawn upside down would reach up too little and down too far.
        QVERIFY2(box.top() < start.y() - 30 && box.bottom() > start.y() && box.bottom() < start.y() + 15,
                 qPrintable(where));
    }
}

// No row may use 0 or 180: the turned test also probes the angles 0 and -angle and expects blank
// paper there, and for these values a wrong angle would coincide with the right one.
void WatermarkTest::turned_by_the_angle_data() {
    QTest::addColumn<TreePage>("page");
    QTest::addColumn<int>("angle");
    QTest::newRow("portrait, 35") << TreePage{595, 842, 0, {}} << 35;
    QTest::newRow("landscape, 35") << TreePage{842, 595, 0, {}} << 35;
    QTest::newRow("turned 90, 35") << TreePage{595, 842, 90, {}} << 35;
    QTest::newRow("turned 270, -60") << TreePage{595, 842, 270, {}} << -60;
    QTest::newRow("turned 180, 90") << TreePage{612, 792, 180, {}} << 90;
    QTest::newRow("portrait, -90") << TreePage{595, 842, 0, {}} << -90;
    // Content that leaves a scaled, invisible-text state open must not reach the watermark.
    QTest::newRow("unbalanced content, 35")
        << TreePage{595, 842, 0, "q q 3 Tr 5 0 0 5 0 0 cm 0 0 1 rg"} << 35;
    // The reverse case: two Q operators with no q to match, then a doubling matrix left in force,
    // on a rotated page.
    QTest::newRow("unbalanced restore, 35") << TreePage{595, 842, 90, "Q Q 2 0 0 2 0 0 cm"} << 35;
}

void WatermarkTest::turned_by_the_angle() {
    QFETCH(TreePage, page);
    QFETCH(int, angle);
    const QString source = path("turned.pdf");
    const QString target = path("turned_out.pdf");
    write_page_tree_pdf(source, {page});
    engine::Document doc = engine::Document::open(source);
    const QSizeF shown = doc.page_bounds()[0].size();
    ops::write_watermark(doc, WatermarkOptions{BAND, 40, 70, angle, WatermarkPosition::Centre}, target);

    const QImage image = poppler_render(target, 1, path("turned"));
    // At one pixel per point the image must match the shown page exactly, which lets page points
    // be used as pixel positions below. A render that failed to load has size 0 and stops here.
    QCOMPARE(QSizeF(image.size()), shown);
    const QPointF origin = ops::watermark_baseline(shown, WatermarkPosition::Centre);
    for (double along : {5.0, 60.0, 120.0}) {
        // On the portrait page at 35 degrees, 120 along and 12 up from (157.5, 421) land on pixel
        // (249, 342).
        const QPoint p = on_text(origin, angle, along, 12);
        QVERIFY2(reddish(image.pixel(p)), qPrintable(QString("no text at %1,%2").arg(p.x()).arg(p.y())));
    }
    // Where the text would be had it not been turned, or turned the other way, the page is blank.
    for (double wrong : {0.0, double(-angle)}) {
        // With text at 35 degrees, the point for angle 0 lies about 59 points below the turned
        // baseline, clear of the band.
        const QPoint p = on_text(origin, wrong, 120, 12);
        QVERIFY2(!reddish(image.pixel(p)), qPrintable(QString("text at %1,%2").arg(p.x()).arg(p.y())));
    }
}

// The zero before the point is optional, as writers differ. The closing \b demands that the digits
// end there, so .7 matches but .75 does not. The lower-case /ca is the opacity of fills; strokes
// have /CA.
void WatermarkTest::fill_opacity_data() {
    QTest::addColumn<int>("opacity");
    QTest::addColumn<QString>("stored");
    QTest::newRow("5") << 5 << R"(/ca 0?\.05\b)";
    QTest::newRow("18") << 18 << R"(/ca 0?\.18\b)";
    QTest::newRow("70") << 70 << R"(/ca 0?\.7\b)";
}

void WatermarkTest::fill_opacity() {
    QFETCH(int, opacity);
    QFETCH(QString, stored);
    const QString source = path("opacity.pdf");
    const QString target = path("opacity_out.pdf");
    // Black text under the watermark: it must still show through.
    write_page_tree_pdf(source, {TreePage{595, 842, 0, "0 0 0 rg 100 380 400 41 re f"}});
    engine::Document doc = engine::Document::open(source);
    ops::write_watermark(doc, WatermarkOptions{BAND, 60, opacity, 0, WatermarkPosition::Centre}, target);

    // The file is expanded first, since the graphics state entry may sit in a compressed object
    // where a text search would not find it.
    QVERIFY(QRegularExpression(stored).match(QString::fromLatin1(qpdf_uncompressed(target))).hasMatch());
    const QImage image = poppler_render(target, 1, path("opacity"));
    const double a = opacity / 100.0;
    // Over white paper, and over the black rectangle beneath.
    const QRgb over_white = image.pixel(on_text({157.5, 421}, 0, 40, 30));
    // The rectangle spans 380 to 421 from the bottom of the page, which is 421 to 462 from the
    // top, so its upper edge lies on the baseline. A point 30 above it is over white and a point 8
    // below it is over black, both within the band.
    const QRgb over_black = image.pixel(on_text({157.5, 421}, 0, 40, -8));
    const auto near = [](int got, double want) { return std::abs(got - want) <= 3; };
    // Each channel is paper * (1 - a) + ink * a, with ink 0.85, 0.05, 0.05. At 18% over white, red
    // is 209.1 + 39.0 = 248 and green is 209.1 + 2.3 = 211. Three levels are allowed for rounding.
    QVERIFY2(near(qRed(over_white), 255 * (1 - a) + 0.85 * 255 * a) &&
                 near(qGreen(over_white), 255 * (1 - a) + 0.05 * 255 * a) &&
                 near(qBlue(over_white), 255 * (1 - a) + 0.05 * 255 * a),
             qPrintable(QString::number(over_white, 16)));
    QVERIFY2(near(qRed(over_black), 0.85 * 255 * a) && near(qGreen(over_black), 0.05 * 255 * a),
             qPrintable(QString::number(over_black, 16)));
}

// The dash, the euro sign, the middle dot and é all exist in WinAnsi, so the second row needs no
// embedded font. The emoji takes two UTF-16 units and checks that they are treated as one
// character.
void WatermarkTest::face_for_the_text_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("embedded");
    QTest::newRow("plain") << "Zelkora" << false;
    QTest::newRow("Latin beyond ASCII") << "Bozza – €15 · Perché" << false;
    QTest::newRow("Cyrillic and Greek") << "Bozza – €15 · Черновик · Προσχέδιο" << true;
    QTest::newRow("beyond the first plane") << "Nota 😀" << true;
}

void WatermarkTest::face_for_the_text() {
    QFETCH(QString, text);
    QFETCH(bool, embedded);
    const QString source = path("face.pdf");
    const QString target = path("face_out.pdf");
    write_page_tree_pdf(source, {TreePage{842, 595, 0, {}}, TreePage{595, 842, 90, {}}});
    engine::Document doc = engine::Document::open(source);
    ops::write_watermark(doc, WatermarkOptions{text, 24, 18, 0, WatermarkPosition::Centre}, target);

    // pdftotext ends each page with a form feed, so the empty piece after the last one is dropped.
    const QStringList pages = poppler_text(target).split('\f', Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);
    for (const QString& page : pages)
        QCOMPARE(page.trimmed(), text);
    // The list has two heading lines and then one line per font, so the count of three below means
    // a single font.
    const QString fonts = poppler_fonts(target);
    QVERIFY2(fonts.contains(embedded ? QRegularExpression(R"(Identity-H\s+yes)")
                                     : QRegularExpression(R"(Helvetica\s+Type 1\s+WinAnsi\s+no)")),
             qPrintable(fonts));
    // One face serves every page.
    QCOMPARE(fonts.split('\n', Qt::SkipEmptyParts).size(), 3);
    QVERIFY(qpdf_check(target));
}

void WatermarkTest::character_no_font_has() {
    const QString source = path("missing.pdf");
    const QString target = path("missing_out.pdf");
    write_page_tree_pdf(source, {TreePage{}});
    engine::Document doc = engine::Document::open(source);
    try {
        ops::write_watermark(
            doc,
            WatermarkOptions{QString("Zelkora ") + QChar(0xE000) + QString::fromUcs4(U"\U0010FFFD"), 48, 18,
                             35, WatermarkPosition::Centre},
            target);
        QFAIL("written");
    } catch (const engine::Error& e) {
        // Two characters here are in no font, and the message must name the first in reading
        // order, U+E000.
        QCOMPARE(QString::fromUtf8(e.what()),
                 QString("il carattere «%1» (U+E000) non è presente in nessun font installato")
                     .arg(QChar(0xE000)));
    }
    // A refused text must leave neither the target nor a partial file behind.
    QVERIFY(!QFile::exists(target));
    QVERIFY(leftovers().isEmpty());
    // With no fonts installed at all, what the standard face lacks is what is reported.
    QVERIFY_THROWS_EXCEPTION(engine::Error, ops::font_for_text("Черновик", {}));
    // A default FontChoice means the standard face, which covers the euro sign, so no installed
    // font is needed.
    QCOMPARE(ops::font_for_text("Zelkora €", {}), FontChoice{});
}

void WatermarkTest::empty_text_still_writes() {
    const QString source = path("empty.pdf");
    const QString target = path("empty_out.pdf");
    write_page_tree_pdf(source, {TreePage{}, TreePage{}});
    engine::Document doc = engine::Document::open(source);
    ops::write_watermark(doc, WatermarkOptions{"", 48, 18, 35, WatermarkPosition::Centre}, target);
    // Empty text is no error: the output is still a valid file with both pages.
    QCOMPARE(engine::Document::open(target).page_count(), 2);
    QVERIFY(qpdf_check(target));
}

void WatermarkTest::rewrites_its_own_file() {
    const QString work = path("work_watermark.pdf");
    write_page_tree_pdf(work, {TreePage{}, TreePage{595, 842, 90, {}}});
    for (const char* text : {"Prima", "Seconda"}) {
        // The document lives inside the loop body, so it is closed before the next round opens the
        // file again. The second round therefore reads what the first one wrote.
        engine::Document doc = engine::Document::open(work);
        ops::write_watermark(doc, WatermarkOptions{text, 30, 18, 0, WatermarkPosition::Centre}, work);
    }
    const QStringList pages = poppler_text(work).split('\f', Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);
    for (const QString& page : pages) {
        // Both words must be present, since a second watermark adds to the first and does not
        // replace it.
        QVERIFY2(page.contains("Prima") && page.contains("Seconda"), qPrintable(page));
    }
    QVERIFY(qpdf_check(work));
    QVERIFY(leftovers().isEmpty());
}

void WatermarkTest::keeps_the_protection() {
    engine::Document doc = engine::Document::open(protected_pdf_path());
    // The password must be accepted before the document can be written.
    QVERIFY(doc.authenticate(engine::Secret(PROTECTED_PASSWORD)));
    const QString target = path("protected_watermark.pdf");
    ops::write_watermark(doc, WatermarkOptions{"Riservato", 24, 18, 0, WatermarkPosition::Centre}, target);
    // Here qpdf exits with 0 when the file cannot be opened without a password, so an output that
    // lost its encryption would give another code.
    QCOMPARE(QProcess::execute("qpdf", {"--requires-password", target}), 0);
    QCOMPARE(poppler_text(target, PROTECTED_PASSWORD).count("Riservato"), 2);
}

// The class with Q_OBJECT is declared in a .cpp file, so its generated moc code has to be included
// after it; without that the meta-object is undefined at link time.
QTEST_MAIN(WatermarkTest)
#include "test_watermark.moc"
