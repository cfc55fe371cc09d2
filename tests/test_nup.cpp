// Several pages per sheet and booklets: a table of layouts read back by pdftotext (where each
// page's number lands on its sheet) and pdfinfo (the sheets' sizes), booklet sides for several
// lengths, links moved with their pages and leading to the sheets read by qpdf, and the
// refusals.

#include "engine/document.h"
#include "engine/error.h"
#include "ops/nup.h"
#include "tests/support/independent_reader.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/qpdf_json.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/tool_run.h"
#include "tests/support/windows_left.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Drives the n-up and booklet writers with generated PDFs and judges the result only from the
// files written. Each data-driven test builds a numbered source in the shared temporary directory,
// opens it as an engine document, writes the target, then turns every sheet into a grid of page
// numbers to compare with its table row. The link test builds its source by hand because it needs
// annotations with known rectangles. The macro lets the page order travel as a column of the data
// tables.
Q_DECLARE_METATYPE(NupOrder)

namespace {

// The page numbers pdftotext finds on sheet `sheet` (from 1), by the cell of a grid of `columns`
// × `rows` their middle falls in, row by row; 0 for a cell without one.
QList<int> numbers_by_cell(const QString& path, int sheet, int columns, int rows, QSizeF size) {
    QList<int> cells(columns * rows, 0);
    for (const PopplerWord& word : poppler_words(path, sheet)) {
        bool number = false;
        const int n = word.text.toInt(&number);
        if (!number)
            continue;
        const QPointF middle = word.box.center();
        // Positions are divided by the cell size and truncated: on a sheet 842 wide with 2 columns
        // a cell is 421 wide, so a middle at x = 600 gives column 1. Rows count from the top.
        const int column = int(middle.x() / (size.width() / columns));
        const int row = int(middle.y() / (size.height() / rows));
        // A middle exactly on the right or bottom edge gives an index equal to the count, which
        // would fall outside the list. If two numbers share a cell, the later one wins.
        if (column >= 0 && column < columns && row >= 0 && row < rows)
            cells[row * columns + column] = n;
    }
    return cells;
}

} // namespace

// The directory is shared by all rows and the file names are fixed, so a later row overwrites the
// output of an earlier one.
class NupTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // Qt Test runs this after every data row, so a failure here is charged to the row that has
    // just run.
    void cleanup() { QVERIFY(no_windows_left()); }
    void lays_out_the_pages_data();
    void lays_out_the_pages();
    void booklet_sides_data();
    void booklet_sides();
    void links_follow_their_pages();
    void refusals_data();
    void refusals();
};

using Numbers = QList<int>;

void NupTest::lays_out_the_pages_data() {
    QTest::addColumn<int>("per_sheet");
    QTest::addColumn<NupOrder>("order");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("size");
    QTest::addColumn<Numbers>("first_sheet"); // the numbers row by row
    // A grid with more columns than rows expects a landscape sheet, any other grid a portrait one.
    QTest::newRow("2") << 2 << NupOrder::Rows << 2 << 1 << "842x595" << Numbers{1, 2};
    QTest::newRow("4 by rows") << 4 << NupOrder::Rows << 2 << 2 << "595x842" << Numbers{1, 2, 3, 4};
    // Pages run down each column first: 1 above 2, then 3 above 4. Read row by row, as the helper
    // does, that is 1, 3, 2, 4.
    QTest::newRow("4 by columns") << 4 << NupOrder::Columns << 2 << 2 << "595x842" << Numbers{1, 3, 2, 4};
    QTest::newRow("6") << 6 << NupOrder::Rows << 3 << 2 << "842x595" << Numbers{1, 2, 3, 4, 5, 6};
    QTest::newRow("6 by columns") << 6 << NupOrder::Columns << 3 << 2 << "842x595"
                                  << Numbers{1, 3, 5, 2, 4, 6};
    QTest::newRow("8") << 8 << NupOrder::Rows << 4 << 2 << "842x595" << Numbers{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("9") << 9 << NupOrder::Rows << 3 << 3 << "595x842" << Numbers{1, 2, 3, 4, 5, 6, 7, 8, 9};
    Numbers sixteen;
    for (int n = 1; n <= 16; ++n)
        sixteen << n;
    QTest::newRow("16") << 16 << NupOrder::Rows << 4 << 4 << "595x842" << sixteen;
}

void NupTest::lays_out_the_pages() {
    QFETCH(int, per_sheet);
    QFETCH(NupOrder, order);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(QString, size);
    QFETCH(Numbers, first_sheet);
    const QString source = dir.filePath("pages.pdf");
    const QString target = dir.filePath("nup.pdf");
    // One page more than a sheet holds: a second sheet with the last page alone in its first cell.
    write_pdf(source, pages_of(per_sheet + 1));
    engine::Document doc = engine::Document::open(source);
    NupOptions options;
    options.per_sheet = per_sheet;
    options.order = order;
    ops::write_nup(doc, options, target);

    QCOMPARE(page_sizes(target), (QStringList{size, size}));
    // The size must match the orientation in the table, since the helper derives its cell borders
    // from it.
    const QSizeF sheet = ops::sheet_size("A4", columns > rows);
    QCOMPARE(numbers_by_cell(target, 1, columns, rows, sheet), first_sheet);
    Numbers second(columns * rows, 0);
    // With 4 per sheet the source has 5 pages, so the second sheet must read 5, 0, 0, 0.
    second[0] = per_sheet + 1;
    QCOMPARE(numbers_by_cell(target, 2, columns, rows, sheet), second);
    QVERIFY(qpdf_check(target));
}

// Expected sides follow from rounding the page count up to a multiple of 4, the blanks coming
// last. The two halves of a side add up to that total plus one: 5 pages take 8 places, so the
// sides are 8|1, 2|7, 6|3, 4|5, and places 6 to 8 turn into 0.
void NupTest::booklet_sides_data() {
    QTest::addColumn<int>("pages");
    QTest::addColumn<QStringList>("sides"); // "left|right", 0 for a blank page
    QTest::newRow("2") << 2 << QStringList{"0|1", "2|0"};
    QTest::newRow("3") << 3 << QStringList{"0|1", "2|3"};
    QTest::newRow("4") << 4 << QStringList{"4|1", "2|3"};
    QTest::newRow("5") << 5 << QStringList{"0|1", "2|0", "0|3", "4|5"};
    QTest::newRow("8") << 8 << QStringList{"8|1", "2|7", "6|3", "4|5"};
    QTest::newRow("9") << 9 << QStringList{"0|1", "2|0", "0|3", "4|9", "8|5", "6|7"};
}

void NupTest::booklet_sides() {
    QFETCH(int, pages);
    QFETCH(QStringList, sides);
    const QString source = dir.filePath("booklet_pages.pdf");
    const QString target = dir.filePath("booklet.pdf");
    write_pdf(source, pages_of(pages));
    engine::Document doc = engine::Document::open(source);
    ops::write_booklet(doc, BookletOptions{}, target);
    QStringList found;
    const QSizeF side = ops::sheet_size("A4", true);
    // The loop reads only as many sides as the table lists; a surplus side is caught by the count
    // compared at the end.
    for (int i = 1; i <= int(sides.size()); ++i) {
        const QList<int> cells = numbers_by_cell(target, i, 2, 1, side);
        found << QString("%1|%2").arg(cells[0]).arg(cells[1]);
    }
    QCOMPARE(found, sides);
    QCOMPARE(page_sizes(target).size(), sides.size());
}

void NupTest::links_follow_their_pages() {
    // Five pages 612 × 792; page 2 links to page 5 and to a web address, page 3 to page 1.
    const QByteArray page_dict = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 8 0 R";
    // Objects are numbered from 1 in list order, so the pages are 3 to 7, their shared content is
    // 8 and the links are 9 to 11. Inserting an object means renumbering the references. The page
    // dictionary is left open so that each page can add its own annotations.
    const QByteArray pdf = pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 >>",
        page_dict + " >>",
        page_dict + " /Annots [9 0 R 10 0 R] >>",
        page_dict + " /Annots [11 0 R] >>",
        page_dict + " >>",
        page_dict + " >>",
        "<< /Length 0 >>\nstream\n\nendstream",
        "<< /Type /Annot /Subtype /Link /Rect [0 0 306 396] /Border [0 0 0] /Dest [7 0 R /Fit] >>",
        "<< /Type /Annot /Subtype /Link /Rect [306 396 612 792] /A << /S /URI /URI (https://example.org) >> "
        ">>",
        "<< /Type /Annot /Subtype /Link /Rect [0 0 612 792] /A << /S /GoTo /D [3 0 R /XYZ 0 792 0] >> >>",
    });
    const QString source = dir.filePath("links.pdf");
    const QString target = dir.filePath("links_nup.pdf");
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    file.close();
    engine::Document doc = engine::Document::open(source);
    // The default options put four pages on a portrait A4 sheet, so five pages fill one sheet and
    // start a second.
    ops::write_nup(doc, NupOptions{}, target);

    const QpdfJson json(target);
    QCOMPARE(json.pages().size(), 2);
    // Both links of page 2 and the one of page 3 on the first sheet, leading to the sheets now
    // holding pages 5 and 1.
    QCOMPARE(json.annotations(0), (QStringList{"Link>2", "Link>uri", "Link>1"}));
    QCOMPARE(json.annotations(1), QStringList{});
    // Page 2's link covered its lower left quarter; on the sheet, page 2 sits in the top right
    // cell, scaled to fit it.
    const QJsonObject sheet = json.object(json.pages()[0]);
    const QJsonArray annots = json.resolve(sheet.value("/Annots")).toArray();
    const QJsonArray rect = json.resolve(json.object(annots[0].toString()).value("/Rect")).toArray();
    // The width is the tighter limit: 297.638 / 612 ≈ 0.486 against 420.945 / 792 ≈ 0.532. The
    // page therefore fills the cell's width and is centred in its height, about 17.9 points above
    // the cell's bottom, which puts the link at roughly 297.6, 438.8, 446.5, 631.4.
    const double scale = std::min((595.276 / 2) / 612, (841.89 / 2) / 792);
    const double left = 595.276 / 2 + (595.276 / 2 - 612 * scale) / 2;
    const double bottom = 841.89 / 2 + (841.89 / 2 - 792 * scale) / 2;
    // Stops the test before the four entries are indexed below.
    QCOMPARE(rect.size(), 4);
    QVERIFY2(std::abs(rect[0].toDouble() - left) < 0.1 && std::abs(rect[1].toDouble() - bottom) < 0.1 &&
                 std::abs(rect[2].toDouble() - (left + 306 * scale)) < 0.1 &&
                 std::abs(rect[3].toDouble() - (bottom + 396 * scale)) < 0.1,
             qPrintable(QString("%1 %2 %3 %4")
                            .arg(rect[0].toDouble())
                            .arg(rect[1].toDouble())
                            .arg(rect[2].toDouble())
                            .arg(rect[3].toDouble())));
    QVERIFY(qpdf_check(target));
}

void NupTest::refusals_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("message");
    QTest::newRow("3 per sheet") << "nup3" << 4 << "pagine per foglio: 2, 4, 6, 8, 9 o 16, non 3";
    QTest::newRow("unknown sheet") << "nupB5" << 4 << "foglio sconosciuto: «B5» (A4, A3 o Letter)";
    QTest::newRow("booklet of one page")
        << "booklet" << 1 << "un libretto vuole almeno 2 pagine; il documento ne ha 1";
}

void NupTest::refusals() {
    QFETCH(QString, kind);
    QFETCH(int, pages);
    QFETCH(QString, message);
    const QString source = dir.filePath("refused.pdf");
    const QString target = dir.filePath("refused_out.pdf");
    write_pdf(source, pages_of(pages));
    // The rows share one target name, so a leftover file would make the final existence check fail
    // for the wrong reason.
    QFile::remove(target);
    engine::Document doc = engine::Document::open(source);
    try {
        if (kind == "booklet") {
            ops::write_booklet(doc, BookletOptions{}, target);
        } else {
            NupOptions options;
            if (kind == "nup3")
                options.per_sheet = 3;
            else
                options.sheet = "B5";
            ops::write_nup(doc, options, target);
        }
        // Reached only if the writer did not throw.
        QFAIL("written");
    } catch (const engine::Error& e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    QVERIFY(!QFile::exists(target));
    // A refusal must also leave the opened document with all its pages.
    QCOMPARE(doc.page_count(), pages);
}

QTEST_GUILESS_MAIN(NupTest)
#include "test_nup.moc"
