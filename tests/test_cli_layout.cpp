// The page-layout subcommands of the installed command-line tool: crop by margins and around the
// content, several pages a sheet and booklets, read back by pdfinfo; bad options,
// margins that leave nothing and a booklet of one page write nothing.

#include "tests/support/independent_reader.h"
#include "tests/support/installed_cli.h"
#include "tests/support/page_tree_pdf.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/tool_run.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each page's CropBox as pdfinfo -box prints it, rounded to whole points.
QStringList crop_boxes(const QString& path) {
    // The page range makes pdfinfo print one line per page with its number, which the pattern
    // below requires. Without it only the first page's boxes are shown. Pages after the hundredth
    // are not read.
    const QString info = QString::fromUtf8(tool_output("pdfinfo", {"-box", "-f", "1", "-l", "100", path}));
    static const QRegularExpression line(R"(Page\s+\d+ CropBox:\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+))");
    QStringList boxes;
    for (auto it = line.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        QStringList numbers;
        // Capture 0 is the whole match, so the four coordinates (left, bottom, right, top) start
        // at 1.
        for (int i = 1; i <= 4; ++i)
            numbers << QString::number(qRound(m.captured(i).toDouble()));
        boxes << numbers.join(' ');
    }
    return boxes;
}

} // namespace

// One temporary directory serves the whole class. The input documents are written once and then
// only read, while out.pdf is reused by the data-driven tests, which delete it before each run.
// The split tests write into subfolders of their own, so their directory listings see nothing
// else.
class CliLayoutTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Empty until initTestCase sets it, so words() must not be called earlier.
    QString source;

    QString path(const QString& name) const { return dir.filePath(name); }
    // Turns a row into arguments. Splitting comes before the placeholders are replaced, so a
    // temporary path with spaces stays one argument, but a row itself cannot hold an argument with
    // a space. Braces that match no placeholder, such as {n:05}, pass through unchanged.
    QStringList words(const QString& row) const {
        QStringList out;
        for (QString word : row.split(' ', Qt::SkipEmptyParts))
            out << word.replace("{in}", source)
                       .replace("{dir}", dir.path())
                       .replace("{out}", path("out.pdf"));
        return out;
    }

private slots:
    // Qt Test runs initTestCase first, then the slots in declaration order. A slot ending in _data
    // is not a test but supplies the rows for the slot of the same name.
    void initTestCase();
    void crops_data();
    void crops();
    void imposes_data();
    void imposes();
    void splits_at_bookmarks();
    void splits_by_size();
    void refuses_data();
    void refuses();
};

void CliLayoutTest::initTestCase() {
    source = path("in.pdf");
    // Two Letter pages, the second turned a quarter; each draws a square 100 to 200 both ways.
    const QByteArray square = "0 0 1 rg 100 100 100 100 re f";
    write_page_tree_pdf(source, {TreePage{612, 792, {}, square, {}}, TreePage{612, 792, 90, square, {}}});
    // A single page, for the booklet that must be refused.
    write_page_tree_pdf(path("one.pdf"), {TreePage{}});
}

void CliLayoutTest::crops_data() {
    // Margins go top, right, bottom, left as the reader sees the page. On page 1, 25.4 mm at the
    // top gives 792 - 72 = 720 and 50.8 mm at the bottom gives 144. Page 2 is turned, so its
    // visible top is the left edge of the box (72) and its visible bottom the right edge (612 -
    // 144 = 468).
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("boxes");
    // 25.4 mm is 72 points.
    QTest::newRow("margins") << "crop {in} --margins 25.4,0,50.8,0 -o {out}"
                             << QStringList{"0 144 612 720", "72 0 468 792"};
    // Page 1 is not selected and keeps its full box. On the turned page 2 the visible left side is
    // the lower edge, hence 72 as the second number.
    QTest::newRow("one page") << "crop {in} --margins=0,0,0,25.4 --pages 2 -o {out}"
                              << QStringList{"0 0 612 792", "0 72 612 792"};
    QTest::newRow("content") << "crop {in} --content -o {out}"
                             << QStringList{"100 100 200 200", "100 100 200 200"};
    // With --content the margins widen the box around the square instead of cutting into the page:
    // 100 - 72 = 28 and 200 + 72 = 272.
    QTest::newRow("content and margins") << "crop {in} --content --margins 25.4,25.4,25.4,25.4 -o {out}"
                                         << QStringList{"28 28 272 272", "28 28 272 272"};
}

void CliLayoutTest::crops() {
    QFETCH(QString, row);
    QFETCH(QStringList, boxes);
    // The output of an earlier row must go first, or a run that wrote nothing could pass on the
    // old file.
    QFile::remove(path("out.pdf"));
    const CliRun run = run_cli(words(row));
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(crop_boxes(path("out.pdf")), boxes);
    QVERIFY(qpdf_check(path("out.pdf")));
}

void CliLayoutTest::imposes_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("sizes");
    // Both input pages fit on one sheet, so a single landscape A4 size is expected.
    QTest::newRow("2 per sheet") << "nup {in} --per-sheet 2 -o {out}" << QStringList{"842x595"};
    QTest::newRow("4 per sheet on A3")
        << "nup {in} --per-sheet=4 --sheet a3 --order columns -o {out}" << QStringList{"842x1191"};
    // Two pages still need one folded sheet, whose front and back are two landscape A4 pages.
    QTest::newRow("booklet") << "booklet {in} -o {out}" << QStringList{"842x595", "842x595"};
    // Numbering keeps the page count and sizes. Starting at 41 and padding to five digits gives
    // 00041 and 00042.
    QTest::newRow("numbers") << "number {in} --format Bates-{n:05} --start 41 --position alto-destra -o {out}"
                             << QStringList{"612x792", "612x792"};
}

void CliLayoutTest::imposes() {
    QFETCH(QString, row);
    QFETCH(QStringList, sizes);
    QFile::remove(path("out.pdf"));
    const CliRun run = run_cli(words(row));
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(page_sizes(path("out.pdf")), sizes);
    // Only the numbering row adds text, since the input pages draw nothing but squares.
    // simplified() folds the line and page breaks between the two labels into one space.
    if (row.startsWith("number"))
        QCOMPARE(poppler_text(path("out.pdf")).simplified(), QString("Bates-00041 Bates-00042"));
    QVERIFY(qpdf_check(path("out.pdf")));
}

void CliLayoutTest::splits_at_bookmarks() {
    const QString folder = path("parti");
    QVERIFY(QDir().mkpath(folder));
    // Three pages; "Primo/uno" leads to the first, "Secondo" to the third.
    const QString outlined = path("outlined.pdf");
    QFile file(outlined);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The references count objects by their position in this list, starting at 1, so inserting one
    // means renumbering those after it. The page widths 100, 101 and 102 differ so that the sizes
    // read back tell which page went where.
    file.write(pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 101 100] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 102 100] >>",
        "<< /Type /Outlines /First 7 0 R /Last 8 0 R >>",
        "<< /Title (Primo/uno) /Parent 6 0 R /Next 8 0 R /Dest [3 0 R /Fit] >>",
        "<< /Title (Secondo) /Parent 6 0 R /Prev 7 0 R /Dest [5 0 R /Fit] >>",
    }));
    // Closed before the run, so that the tool reads the complete file.
    file.close();
    CliRun run = run_cli({"split", outlined, "--by-bookmarks", "--level", "1", "-d", folder});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    // The slash in the title "Primo/uno" cannot stand in a file name and becomes an underscore.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"Primo_uno.pdf", "Secondo.pdf"}));
    // A part runs up to the page before the next bookmark, so the second page, which no bookmark
    // points to, stays with the first.
    QCOMPARE(page_sizes(folder + "/Primo_uno.pdf"), (QStringList{"100x100", "101x100"}));
    QCOMPARE(page_sizes(folder + "/Secondo.pdf"), QStringList{"102x100"});
    // A second run replaces them only when told.
    run = run_cli({"split", outlined, "--by-bookmarks", "-d", folder});
    QCOMPARE(run.status, 1);
    QVERIFY2(run.err.contains("--overwrite"), qPrintable(run.err));
    // A document without bookmarks writes nothing.
    const QString empty = path("vuota");
    QVERIFY(QDir().mkpath(empty));
    run = run_cli({"split", source, "--by-bookmarks", "-d", empty});
    QCOMPARE(run.status, 1);
    // No --level was given here, yet the message names level 1, so that is the default.
    QVERIFY2(run.err.contains("nessun segnalibro di livello 1 porta a una pagina del documento"),
             qPrintable(run.err));
    QCOMPARE(QDir(empty).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

void CliLayoutTest::splits_by_size() {
    const QString folder = path("per_dimensione");
    QVERIFY(QDir().mkpath(folder));
    // Far too small for a page: each page alone in its part, and the tool says so.
    CliRun run = run_cli({"split", source, "--max-size", "100", "-d", folder});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"parte_001.pdf", "parte_002.pdf"}));
    // An oversized page is a notice on standard output, not a failure: the exit status is 0 and
    // both parts are written.
    QCOMPARE(run.out, QString("parte_001.pdf: la pagina 1 da sola supera 100\n"
                              "parte_002.pdf: la pagina 2 da sola supera 100\n"));
    // Both pages fit within 10 MB and share the first part. --overwrite is needed because the
    // previous run left a file of that name in the folder.
    run = run_cli({"split", source, "--max-size=10MB", "-d", folder, "--overwrite"});
    QVERIFY2(run.status == 0, qPrintable(run.err));
    QCOMPARE(page_sizes(folder + "/parte_001.pdf").size(), 2);
    run = run_cli({"split", source, "--max-size", "dieci", "-d", folder});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("--max-size vuole"), qPrintable(run.err));
}

// Status 2 marks options rejected as given, including a --pages that selects nothing in this
// two-page document. Status 1 marks acceptable options that the document itself cannot satisfy.
// The reason is a fragment that the error must contain, not its full text.
void CliLayoutTest::refuses_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no margins") << "crop {in} -o {out}" << 2 << "manca --margins";
    QTest::newRow("three margins") << "crop {in} --margins 1,2,3 -o {out}" << 2 << "--margins vuole";
    QTest::newRow("a word") << "crop {in} --margins 1,2,tre,4 -o {out}" << 2 << "--margins vuole";
    // The second margin is the right one, which is the side the message must name.
    QTest::newRow("negative") << "crop {in} --margins 0,-1,0,0 -o {out}" << 2
                              << "Il margine destro deve essere tra 0 e 500 mm.";
    QTest::newRow("no such page") << "crop {in} --margins 1,1,1,1 --pages 7 -o {out}" << 2
                                  << "--pages non indica nessuna pagina";
    // 100 mm at the top and 200 mm at the bottom make 300 mm, more than the 279 mm height of a
    // Letter page.
    QTest::newRow("margins past the page") << "crop {in} --margins 100,0,200,0 -o {out}" << 1
                                           << "I margini non lasciano nulla della pagina 1 (216 × 279 mm).";
    QTest::newRow("3 per sheet") << "nup {in} --per-sheet 3 -o {out}" << 2
                                 << "--per-sheet vuole 2, 4, 6, 8, 9 o 16";
    QTest::newRow("no count") << "nup {in} -o {out}" << 2 << "--per-sheet";
    QTest::newRow("unknown sheet") << "nup {in} --per-sheet 4 --sheet B5 -o {out}" << 2 << "--sheet vuole A4";
    QTest::newRow("unknown order") << "nup {in} --per-sheet 4 --order diagonal -o {out}" << 2
                                   << "--order vuole rows o columns";
    QTest::newRow("unknown position") << "number {in} --position centro -o {out}" << 2 << "--position vuole";
    QTest::newRow("size too small") << "number {in} --size 2 -o {out}" << 2 << "--size";
    QTest::newRow("empty pattern") << "number {in} --format= -o {out}" << 2
                                   << "Il testo da scrivere è vuoto.";
    QTest::newRow("booklet of one page")
        << "booklet {dir}/one.pdf -o {out}" << 1 << "un libretto vuole almeno 2 pagine; il documento ne ha 1";
}

void CliLayoutTest::refuses() {
    QFETCH(QString, row);
    QFETCH(int, status);
    QFETCH(QString, reason);
    // Needed for the last check: out.pdf may remain from a successful crop or imposition, and its
    // presence would look like output from the refused command.
    QFile::remove(path("out.pdf"));
    const CliRun run = run_cli(words(row));
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.startsWith("zelkora-pdf: ") && run.err.contains(reason), qPrintable(run.err));
    QVERIFY(!QFile::exists(path("out.pdf")));
}

QTEST_GUILESS_MAIN(CliLayoutTest)
#include "test_cli_layout.moc"
