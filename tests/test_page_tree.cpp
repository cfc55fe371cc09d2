// Page trees that lie: what the file claims about its pages never sizes an allocation, never hides a
// page that can be reached, and MuPDF's page numbers agree with the pages shown.

#include "engine/document.h"
#include "engine/error.h"
#include "tests/support/engine_exercise.h"
#include "tests/support/raw_pdf.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using Widths = QList<int>;
using Objects = QList<QByteArray>;

namespace {

const QByteArray CATALOG = "<< /Type /Catalog /Pages 2 0 R >>";
const QByteArray NO_PAGES = "il file non contiene pagine PDF leggibili";

QByteArray pages_node(const QByteArray& kids, const QByteArray& count, const QByteArray& extra = {}) {
    return "<< /Type /Pages /Kids [" + kids + "] /Count " + count + extra + " >>";
}

// Root with three pages, 110, 120 and 130 points wide, claiming `count`.
Objects three_pages_claiming(const QByteArray& count) {
    return {CATALOG, pages_node("3 0 R 4 0 R 5 0 R", count), blank_page(110), blank_page(120),
            blank_page(130)};
}

// Each node lists the next one twice: without visiting each object once, 2^depth pages.
Objects shared_subtrees(int depth) {
    Objects objects{CATALOG};
    for (int level = 0; level < depth; ++level) {
        const QByteArray next = QByteArray::number(level + 3) + " 0 R ";
        objects.append(pages_node(next + next, QByteArray::number(1LL << (depth - level))));
    }
    objects.append(blank_page(140, depth + 1));
    return objects;
}

Objects chain_of_nodes(int depth) {
    Objects objects{CATALOG};
    for (int level = 0; level < depth; ++level)
        objects.append(pages_node(QByteArray::number(level + 3) + " 0 R", "1",
                                  level ? " /Parent " + QByteArray::number(level + 1) + " 0 R" : ""));
    objects.append(blank_page(150, depth + 1));
    return objects;
}

} // namespace

class PageTreeTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Opens `path`, checks that every page the engine reports renders at the size its bounds
    // predict (so MuPDF's numbering agrees with the bounds), and gives the pages' widths; an
    // empty list when the file is rejected as having no pages.
    Widths open_widths(const QString& path) {
        try {
            engine::Document doc = engine::Document::open(path);
            const std::vector<QRectF> bounds = doc.page_bounds();
            if (int(bounds.size()) != doc.page_count())
                qFatal("bounds and page count disagree");
            Widths widths;
            for (int i = 0; i < int(bounds.size()); ++i) {
                if (doc.render_page(i, 0.25).size() != engine::raster_size(bounds[size_t(i)], 0.25))
                    qFatal("page %d renders at another size than its bounds", i);
                widths.append(qRound(bounds[size_t(i)].width()));
            }
            return widths;
        } catch (const engine::Error& e) {
            if (QByteArray(e.what()) != NO_PAGES)
                qFatal("unexpected failure: %s", e.what());
            return {};
        }
        // Anything but engine::Error escaping the engine fails the test run on its own.
    }

private slots:
    void lying_trees_data();
    void lying_trees();
    void kept_files_data();
    void kept_files();
    void rebuilt_tree_keeps_inherited_attributes();
    void fuzz_findings_data();
    void fuzz_findings();
};

void PageTreeTest::lying_trees_data() {
    QTest::addColumn<Objects>("objects");
    QTest::addColumn<Widths>("widths"); // empty: rejected as having no readable page

    const Widths three{110, 120, 130};
    QTest::newRow("count 2,147,483,647") << three_pages_claiming("2147483647") << three;
    QTest::newRow("count 9,999,999,999") << three_pages_claiming("9999999999") << three;
    QTest::newRow("count 100,000,000") << three_pages_claiming("100000000") << three;
    QTest::newRow("negative count") << three_pages_claiming("-5") << three;
    QTest::newRow("count 0") << three_pages_claiming("0") << three;
    QTest::newRow("count missing") << Objects{CATALOG, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] >>",
                                              blank_page(110), blank_page(120), blank_page(130)}
                                   << three;
    QTest::newRow("count 1 of 3") << three_pages_claiming("1") << three;
    QTest::newRow("subtree claims 1,000 pages")
        << Objects{CATALOG,
                   pages_node("3 0 R 6 0 R", "3"),
                   pages_node("4 0 R 5 0 R", "1000", " /Parent 2 0 R"),
                   blank_page(110, 3),
                   blank_page(120, 3),
                   blank_page(130)}
        << three;
    QTest::newRow("kid points back at an ancestor")
        << Objects{CATALOG, pages_node("3 0 R 4 0 R", "2"), blank_page(110),
                   pages_node("5 0 R 2 0 R", "1", " /Parent 2 0 R"), blank_page(120, 4)}
        << Widths{110, 120};
    QTest::newRow("two nodes point at each other")
        << Objects{CATALOG,
                   pages_node("3 0 R", "2"),
                   pages_node("4 0 R 5 0 R", "2", " /Parent 2 0 R"),
                   pages_node("3 0 R 6 0 R", "1", " /Parent 3 0 R"),
                   blank_page(110, 3),
                   blank_page(120, 4)}
        << Widths{120, 110};
    // A page object listed twice is two pages, as other readers show it.
    QTest::newRow("page listed twice")
        << Objects{CATALOG, pages_node("3 0 R 3 0 R 4 0 R", "3"), blank_page(110), blank_page(120)}
        << Widths{110, 110, 120};
    QTest::newRow("objects that are no pages among the kids")
        << Objects{CATALOG, pages_node("3 0 R 4 0 R 9 0 R 42 (x) 5 0 R", "5"), blank_page(110),
                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", blank_page(130)}
        << Widths{110, 130};
    // Each node is walked once, so only the deepest one's two listings of the page count.
    QTest::newRow("subtrees shared 24 levels deep") << shared_subtrees(24) << Widths{140, 140};
    QTest::newRow("chain of 3,000 nodes") << chain_of_nodes(3000) << Widths{150};
    QTest::newRow("one page claimed, none there") << Objects{CATALOG, pages_node("9 0 R", "1")} << Widths{};
    QTest::newRow("one page claimed, kids empty") << Objects{CATALOG, pages_node("", "1")} << Widths{};
    QTest::newRow("root is no dictionary") << Objects{"<< /Type /Catalog /Pages 7 >>"} << Widths{};
}

void PageTreeTest::lying_trees() {
    QFETCH(Objects, objects);
    QFETCH(Widths, widths);
    const QString path = dir.filePath(QString(QTest::currentDataTag()).replace(' ', '_') + ".pdf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pdf_from_objects(objects));
    file.close();
    QCOMPARE(open_widths(path), widths);
}

void PageTreeTest::kept_files_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pages"); // 0: rejected as having no readable page
    QTest::newRow("xref stream damaged over object streams: repaired") << "damaged_xref_stream.pdf" << 3;
}

void PageTreeTest::kept_files() {
    QFETCH(QString, name);
    QFETCH(int, pages);
    QCOMPARE(int(open_widths(QDir(ZELKORA_TEST_DATA).filePath(name)).size()), pages);
}

void PageTreeTest::rebuilt_tree_keeps_inherited_attributes() {
    // The tree claims seven pages where it lists one page object twice, so it is rebuilt; both
    // pages' size and turn come from the root.
    const QString path = dir.filePath("inherited.pdf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        pdf_from_objects({CATALOG, pages_node("3 0 R 3 0 R", "7", " /MediaBox [0 0 300 100] /Rotate 90"),
                          "<< /Type /Page /Parent 2 0 R >>"}));
    file.close();
    engine::Document doc = engine::Document::open(path);
    QCOMPARE(doc.page_count(), 2);
    for (int page = 0; page < 2; ++page) {
        QCOMPARE(doc.page_bounds()[size_t(page)].size(), QSizeF(100, 300));
        QCOMPARE(doc.render_page(page, 1.0).size(), QSize(100, 300));
    }
}

void PageTreeTest::fuzz_findings_data() {
    QTest::addColumn<QString>("path");
    // Every input that once made the fuzzer report a crash, a hang or a memory blow-up.
    const QDir findings(ZELKORA_TEST_DATA "/fuzz");
    for (const QString& name : findings.entryList(QDir::Files))
        if (name != "README.md")
            QTest::newRow(qPrintable(name)) << findings.filePath(name);
}

void PageTreeTest::fuzz_findings() {
    QFETCH(QString, path);
    exercise_engine(path); // opens, or is refused with engine::Error; nothing else
}

QTEST_GUILESS_MAIN(PageTreeTest)
#include "test_page_tree.moc"
