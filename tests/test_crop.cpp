// Cropping pages: margins taken off each side as the page is shown, whatever its rotation and
// whatever crop it inherits, read back by pdfinfo; the crop around what a page draws; only the
// selected pages; margins that leave nothing of a page write nothing.

#include "engine/document.h"
#include "engine/error.h"
#include "engine/page_boxes.h"
#include "ops/crop.h"
#include "ops/page_selection.h"
#include "tests/support/independent_reader.h"
#include "tests/support/page_tree_pdf.h"
#include "tests/support/windows_left.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(engine::PageBox)
Q_DECLARE_METATYPE(CropOptions)

namespace {

// Each page's CropBox as pdfinfo -box reports it.
QList<engine::PageBox> poppler_crop_boxes(const QString& path, int pages) {
    QProcess run;
    run.start("pdfinfo", {"-box", "-f", "1", "-l", QString::number(pages), path});
    if (!run.waitForFinished(60000) || run.exitCode() != 0)
        return {};
    QList<engine::PageBox> boxes;
    const QRegularExpression line(R"(Page\s+\d+ CropBox:\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+))");
    auto it = line.globalMatch(QString::fromUtf8(run.readAllStandardOutput()));
    while (it.hasNext()) {
        const auto m = it.next();
        boxes << engine::PageBox{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                                 m.captured(4).toDouble()};
    }
    return boxes;
}

bool near(const engine::PageBox& a, const engine::PageBox& b) {
    const double e = 0.01;
    return std::abs(a.x0 - b.x0) < e && std::abs(a.y0 - b.y0) < e && std::abs(a.x1 - b.x1) < e &&
           std::abs(a.y1 - b.y1) < e;
}

QString text_of(const engine::PageBox& b) {
    return QString("%1 %2 %3 %4").arg(b.x0).arg(b.y0).arg(b.x1).arg(b.y1);
}

constexpr double MM = ops::POINTS_PER_MM;

} // namespace

class CropTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QStringList leftovers() const {
        return QDir(dir.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden);
    }

private slots:
    void cleanup() { QVERIFY(no_windows_left()); }
    void takes_the_margins_off_data();
    void takes_the_margins_off();
    void crops_to_the_content();
    void crops_the_selected_pages_only();
    void refuses_margins_that_leave_nothing_data();
    void refuses_margins_that_leave_nothing();
};

void CropTest::takes_the_margins_off_data() {
    QTest::addColumn<int>("rotate");
    QTest::addColumn<QByteArray>("crop");
    QTest::addColumn<engine::PageBox>("expected");
    // Margins top 10, right 20, bottom 30, left 40 mm as shown, on a 595 × 842 page.
    const double t = 10 * MM, r = 20 * MM, b = 30 * MM, l = 40 * MM;
    QTest::newRow("upright") << 0 << QByteArray() << engine::PageBox{l, b, 595 - r, 842 - t};
    // A quarter turn clockwise shows the page's left side at the top, its top on the right.
    QTest::newRow("90") << 90 << QByteArray() << engine::PageBox{t, l, 595 - b, 842 - r};
    QTest::newRow("180") << 180 << QByteArray() << engine::PageBox{r, t, 595 - l, 842 - b};
    QTest::newRow("270") << 270 << QByteArray() << engine::PageBox{b, r, 595 - t, 842 - l};
    QTest::newRow("within its own crop")
        << 0 << QByteArray("50 100 545 742") << engine::PageBox{50 + l, 100 + b, 545 - r, 742 - t};
    QTest::newRow("crop beyond the media box")
        << 0 << QByteArray("-100 -100 700 900") << engine::PageBox{l, b, 595 - r, 842 - t};
}

void CropTest::takes_the_margins_off() {
    QFETCH(int, rotate);
    QFETCH(QByteArray, crop);
    QFETCH(engine::PageBox, expected);
    const QString source = dir.filePath("margins.pdf");
    const QString target = dir.filePath("margins_cropped.pdf");
    TreePage page{595, 842, rotate, "0 0 1 rg 100 100 300 300 re f", crop};
    write_page_tree_pdf(source, {page});

    engine::Document doc = engine::Document::open(source);
    const QSizeF before = doc.page_bounds()[0].size();
    CropOptions options;
    options.top = 10, options.right = 20, options.bottom = 30, options.left = 40;
    ops::write_crop(doc, options, target);

    const QList<engine::PageBox> boxes = poppler_crop_boxes(target, 1);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(near(boxes[0], expected), qPrintable(text_of(boxes[0]) + " / " + text_of(expected)));
    // Shown, the page is smaller by the margins of each side.
    const engine::Document written = engine::Document::open(target);
    const QSizeF after = written.page_bounds()[0].size();
    QVERIFY(std::abs(after.width() - (before.width() - 60 * MM)) < 0.01);
    QVERIFY(std::abs(after.height() - (before.height() - 40 * MM)) < 0.01);
    const engine::PageBox visible = engine::visible_box(written, 0);
    const QSizeF area = ops::shown_area(visible, rotate, visible).size();
    QVERIFY(std::abs(area.width() - after.width()) < 0.01 && std::abs(area.height() - after.height()) < 0.01);
    QVERIFY(qpdf_check(target));
}

void CropTest::crops_to_the_content() {
    const QString source = dir.filePath("content.pdf");
    const QString target = dir.filePath("content_cropped.pdf");
    // A filled square 100 to 150 across and 200 to 260 up; a second page draws nothing; a third
    // is turned and draws past its left edge.
    write_page_tree_pdf(source, {TreePage{595, 842, {}, "0 0 1 rg 100 200 50 60 re f", {}},
                                 TreePage{595, 842, {}, {}, {}},
                                 TreePage{595, 842, 90, "1 0 0 rg -50 300 200 100 re f", {}}});
    engine::Document doc = engine::Document::open(source);
    CropOptions options;
    options.to_content = true;
    options.top = options.bottom = 5;
    ops::write_crop(doc, options, target);

    const QList<engine::PageBox> boxes = poppler_crop_boxes(target, 3);
    QCOMPARE(boxes.size(), 3);
    const engine::PageBox content{100, 200 - 5 * MM, 150, 260 + 5 * MM};
    QVERIFY2(near(boxes[0], content), qPrintable(text_of(boxes[0])));
    QVERIFY2(near(boxes[1], (engine::PageBox{0, 0, 595, 842})), qPrintable(text_of(boxes[1])));
    // Turned a quarter, the shown top and bottom are the page's left and right sides; the left
    // stops at the page's edge.
    const engine::PageBox turned{0, 300, 150 + 5 * MM, 400};
    QVERIFY2(near(boxes[2], turned), qPrintable(text_of(boxes[2])));
}

void CropTest::crops_the_selected_pages_only() {
    const QString path = dir.filePath("selected.pdf");
    write_page_tree_pdf(path, {TreePage{}, TreePage{}, TreePage{}});
    engine::Document doc = engine::Document::open(path);
    CropOptions options;
    options.left = 10;
    options.pages = "2";
    // The work file may be the very file the document came from.
    ops::write_crop(doc, options, path);
    const QList<engine::PageBox> boxes = poppler_crop_boxes(path, 3);
    QCOMPARE(boxes.size(), 3);
    QVERIFY(near(boxes[0], (engine::PageBox{0, 0, 612, 792})));
    QVERIFY(near(boxes[1], (engine::PageBox{10 * MM, 0, 612, 792})));
    QVERIFY(near(boxes[2], (engine::PageBox{0, 0, 612, 792})));
    QVERIFY(leftovers().isEmpty());
}

void CropTest::refuses_margins_that_leave_nothing_data() {
    QTest::addColumn<CropOptions>("options");
    QTest::addColumn<QString>("message");
    CropOptions wide;
    wide.left = 150;
    wide.right = 80; // of a page 216 mm wide
    wide.pages = "1-2";
    QTest::newRow("left and right") << wide << "I margini non lasciano nulla della pagina 2 (216 × 279 mm).";
    CropOptions tall;
    tall.top = 280;
    QTest::newRow("top alone") << tall << "I margini non lasciano nulla della pagina 2 (216 × 279 mm).";
    CropOptions negative;
    negative.bottom = -1;
    QTest::newRow("negative") << negative << "Il margine inferiore deve essere tra 0 e 500 mm.";
    CropOptions huge;
    huge.right = 501;
    QTest::newRow("past the range") << huge << "Il margine destro deve essere tra 0 e 500 mm.";
}

void CropTest::refuses_margins_that_leave_nothing() {
    QFETCH(CropOptions, options);
    QFETCH(QString, message);
    const QString source = dir.filePath("nothing.pdf");
    const QString target = dir.filePath("nothing_cropped.pdf");
    // The first page is wide enough for the margins, the second is a Letter page.
    write_page_tree_pdf(source, {TreePage{1190, 1684, {}, {}, {}}, TreePage{}});
    QFile::remove(target);
    engine::Document doc = engine::Document::open(source);
    try {
        ops::write_crop(doc, options, target);
        QFAIL("the crop was written");
    } catch (const engine::Error& e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    QVERIFY(!QFile::exists(target));
    QVERIFY(leftovers().isEmpty());
}

QTEST_GUILESS_MAIN(CropTest)
#include "test_crop.moc"
