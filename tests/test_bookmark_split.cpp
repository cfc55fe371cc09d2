// Splitting at bookmarks: one file per bookmark of a level, named after it (characters a name
// cannot hold replaced, clashing names numbered), from its page to the page before the next, read
// back by pdfinfo; bookmarks leading nowhere passed over, bookmarks out of order refused.

#include "engine/document.h"
#include "engine/error.h"
#include "engine/later_cleanup.h"
#include "ops/bookmark_split.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/tool_run.h"
#include "tests/support/windows_left.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(SplitPart)

namespace {

// Six pages (objects 3 to 8) and an outline (object 9) whose items are objects 10 on, each
// "(title) page" with page 0 for a destination the file lacks; `child` nests one more item under
// the first.
QByteArray outlined(const QList<QPair<QByteArray, int>>& items, bool child) {
    // The order of this list fixes the object numbers: the catalog is 1 and the page tree 2.
    // Anything added must keep to the numbers the references already name.
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R /Outlines 9 0 R >>",
                              "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] /Count 6 >>"};
    // Widths run from 100 to 105, so a width read back from a written part tells which source page
    // it was.
    for (int i = 0; i < 6; ++i)
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(100 + i) + " 100] >>";
    const int first = 10, n = int(items.size());
    // The last top-level item is object 10 + n - 1, so 13 for four items; a nested child then
    // takes 14 and stays out of this chain.
    objects << "<< /Type /Outlines /First 10 0 R /Last " + QByteArray::number(first + n - 1) + " 0 R >>";
    for (int i = 0; i < n; ++i) {
        QByteArray item = "<< /Title " + items[i].first + " /Parent 9 0 R";
        const int page = items[i].second;
        // Page p is object 2 + p, so page 5 becomes "7 0 R". No object 99 is written, which is
        // what makes page 0 a dead destination.
        item += page > 0 ? " /Dest [" + QByteArray::number(2 + page) + " 0 R /Fit]" : " /Dest [99 0 R /Fit]";
        if (i > 0)
            item += " /Prev " + QByteArray::number(first + i - 1) + " 0 R";
        if (i + 1 < n)
            item += " /Next " + QByteArray::number(first + i + 1) + " 0 R";
        if (i == 0 && child)
            item += " /First " + QByteArray::number(first + n) + " 0 R /Last " +
                    QByteArray::number(first + n) + " 0 R /Count 1";
        objects << item + " >>";
    }
    // Comes after all the items so that it gets number 10 + n, the one the first item's /First and
    // /Last name. Its destination, object 4, is page 2.
    if (child)
        objects << "<< /Title (Sezione 1.1) /Parent 10 0 R /Dest [4 0 R /Fit] >>";
    return pdf_from_objects(objects);
}

// The widths of a written part's pages, as pdfinfo reads them.
QList<int> widths(const QString& path) {
    // Asking for a page range makes pdfinfo print a numbered size line per page, the form the
    // expression matches; 100 lies well beyond the six pages.
    const QString info = QString::fromUtf8(tool_output("pdfinfo", {"-f", "1", "-l", "100", path}));
    static const QRegularExpression line(R"(Page\s+\d+ size:\s+([0-9.]+) x)");
    QList<int> found;
    for (auto it = line.globalMatch(info); it.hasNext();)
        found << qRound(it.next().captured(1).toDouble());
    return found;
}

} // namespace

class BookmarkSplitTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Calls share one file name and opening for writing empties it, so a test can work with one
    // source at a time.
    QString written(const QByteArray& bytes) {
        const QString path = dir.filePath("outlined.pdf");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

private slots:
    void cleanup() { QVERIFY(no_windows_left()); }
    void file_names_data();
    void file_names();
    void writes_a_file_per_bookmark();
    void second_level();
    void refusals_data();
    void refusals();
};

void BookmarkSplitTest::file_names_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Capitolo 1"
                           << "Capitolo 1";
    // The slash, the colon and both quotes become one underscore each, while the spaces inside the
    // name stay.
    QTest::newRow("slashes and colons") << "Parte 2/3: \"bis\""
                                        << "Parte 2_3_ _bis_";
    QTest::newRow("dots and spaces at the ends") << " ..nascosto. "
                                                 << "nascosto";
    // A title of spaces alone is trimmed to nothing, so a fixed fallback name is expected.
    QTest::newRow("nothing left") << "  "
                                  << "segnalibro";
    QTest::newRow("a control character") << QString("a\tb") << "a_b";
}

void BookmarkSplitTest::file_names() {
    QFETCH(QString, title);
    QFETCH(QString, name);
    QCOMPARE(ops::file_name_of(title), name);
}

void BookmarkSplitTest::writes_a_file_per_bookmark() {
    // "Rotto" leads nowhere; the second "Capitolo 1" clashes with the first.
    const QString source = written(
        outlined({{"(Capitolo 1)", 2}, {"(Rotto)", 0}, {"(Capitolo: 2/bis)", 3}, {"(capitolo 1)", 5}}, true));
    const engine::Document doc = engine::Document::open(source);
    // Level 1 leaves out the nested "Sezione 1.1", although it points to page 2 like its parent.
    const std::vector<SplitPart> parts = ops::bookmark_parts(doc, 1);
    // The page before the first bookmark goes with it.
    const std::vector<SplitPart> expected{
        {"Capitolo 1.pdf", 0, 1}, {"Capitolo_ 2_bis.pdf", 2, 3}, {"capitolo 1 (2).pdf", 4, 5}};
    QCOMPARE(parts, expected);
    const QString folder = dir.filePath("parti");
    QVERIFY(QDir().mkpath(folder));
    ops::write_parts(doc, parts, folder);
    QCOMPARE(widths(folder + "/Capitolo 1.pdf"), (QList<int>{100, 101}));
    QCOMPARE(widths(folder + "/Capitolo_ 2_bis.pdf"), (QList<int>{102, 103}));
    QCOMPARE(widths(folder + "/capitolo 1 (2).pdf"), (QList<int>{104, 105}));
    // The listing counts hidden entries too, so a temporary file left in the folder would push it
    // past three; the wait has to come before the count.
    engine::wait_for_cleanups();
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
}

void BookmarkSplitTest::second_level() {
    const QString source = written(outlined({{"(Capitolo 1)", 1}, {"(Capitolo 2)", 4}}, true));
    const engine::Document doc = engine::Document::open(source);
    // The one level 2 bookmark takes the whole document: the page before it joins it, and
    // "Capitolo 2" on page 4, being of level 1, does not end it.
    QCOMPARE(ops::bookmark_parts(doc, 2), (std::vector<SplitPart>{{"Sezione 1.1.pdf", 0, 5}}));
}

void BookmarkSplitTest::refusals_data() {
    QTest::addColumn<QByteArray>("pdf");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("message");
    QTest::newRow("out of order")
        << outlined({{"(Uno)", 4}, {"(Due)", 2}}, false) << 1
        << "i segnalibri di livello 1 non seguono l'ordine delle pagine: «Due» porta a "
           "pagina 2, dopo «Uno» a pagina 4";
    QTest::newRow("all lead nowhere") << outlined({{"(Rotto)", 0}}, false) << 1
                                      << "nessun segnalibro di livello 1 porta a una pagina del documento";
    QTest::newRow("no such level") << outlined({{"(Uno)", 1}}, false) << 3
                                   << "nessun segnalibro di livello 3 porta a una pagina del documento";
}

void BookmarkSplitTest::refusals() {
    QFETCH(QByteArray, pdf);
    QFETCH(int, level);
    QFETCH(QString, message);
    // Opened outside the try block, so that the message compared below can come from
    // bookmark_parts alone.
    const engine::Document doc = engine::Document::open(written(pdf));
    try {
        ops::bookmark_parts(doc, level);
        QFAIL("parts given");
    } catch (const engine::Error& e) {
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
}

QTEST_GUILESS_MAIN(BookmarkSplitTest)
#include "test_bookmark_split.moc"
