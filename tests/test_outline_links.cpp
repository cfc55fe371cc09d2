// Reading a document's outline and its pages' links, as the reader shows them.

#include "engine/document.h"
#include "engine/outline.h"
#include "tests/support/reading_fixtures.h"
#include "view/page_link_reader.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using Kind = engine::LinkTarget::Kind;

namespace {

// The tolerance of 0.01 applies to each axis on its own. A comparison with NaN is false, so a
// point holding NaN matches nothing, not even itself; places without a coordinate need std::isnan
// or no comparison.
bool near(const QPointF& a, const QPointF& b) {
    return std::abs(a.x() - b.x()) < 0.01 && std::abs(a.y() - b.y()) < 0.01;
}

// Comparing two opposite corners settles both position and size, so a rectangle in the right place
// with the wrong width fails here too.
bool near(const QRectF& a, const QRectF& b) {
    return near(a.topLeft(), b.topLeft()) && near(a.bottomRight(), b.bottomRight());
}

} // namespace

class OutlineLinksTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // Reads one fixture twice: first with the default limits, where its four entries come back and
    // nothing is cut, then with a limit below that number.
    void outline_of_a_damaged_file_shows_what_can_be_read() {
        const QString path = written_file(dir, "outline.pdf", outlined_pdf());
        engine::Document doc = engine::Document::open(path);
        const engine::Outline outline = engine::read_outline(doc);
        QVERIFY(outline.shown_at_open);
        QVERIFY(!outline.cut);
        QCOMPARE(outline.entries.size(), size_t(4));
        struct Expected {
            QString title;
            int depth;
            bool open;
            Kind kind;
            int page;
        };
        // Entries form a flat list in reading order, a child following its parent with a depth one
        // greater: "Città" at depth 1 belongs to "Capitolo 1" at depth 0. A web target carries
        // page -1.
        const QList<Expected> expected = {{"Capitolo 1", 0, true, Kind::Page, 0},
                                          {"Città", 1, false, Kind::Page, 1},
                                          {"Capitolo 2", 0, false, Kind::Page, 1},
                                          {"Ciclo fine", 1, false, Kind::Web, -1}};
        // The size was compared above, and a failed QCOMPARE returns from the test, so this loop
        // cannot index past the entries.
        for (int i = 0; i < expected.size(); ++i) {
            const engine::OutlineEntry& e = outline.entries[size_t(i)];
            QCOMPARE(e.title, expected[i].title);
            QCOMPARE(e.depth, expected[i].depth);
            QCOMPARE(e.open, expected[i].open);
            QCOMPARE(e.target.kind, expected[i].kind);
            QCOMPARE(e.target.page, expected[i].page);
        }
        // Pages of 100 points high: y = 90 is 10 from the top, y = 40 is 60.
        QVERIFY(near(outline.entries[0].target.place, QPointF(10, 10)));
        // A NaN height marks a target with no vertical position. It has to be tested this way,
        // because near() would be false whatever was expected.
        QVERIFY(std::isnan(outline.entries[1].target.place.y()));
        QVERIFY(near(outline.entries[2].target.place, QPointF(0, 60)));

        engine::OutlineLimits few;
        // With room for 3 of the 4 entries, the reader keeps the first 3 and sets `cut` instead of
        // failing.
        few.entries = 3;
        const engine::Outline cut = engine::read_outline(doc, few);
        QVERIFY(cut.cut);
        QCOMPARE(cut.entries.size(), size_t(3));
    }

    // Titles are written as PDF string syntax: parentheses hold a literal string, angle brackets a
    // hexadecimal one. The doubled backslashes leave the escapes for the PDF parser to resolve,
    // not for the C++ compiler.
    void outline_titles_in_any_encoding_data() {
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("PDFDocEncoding") << QByteArray("(Caf\\351 \\200)") << QString("Café •");
        QTest::newRow("UTF-16BE") << QByteArray("<FEFF004300610066006500E9>") << QString("Cafeé");
        QTest::newRow("UTF-8 with its mark") << QByteArray("<EFBBBF436166C3A9>") << QString("Café");
        QTest::newRow("UTF-16 cut in a character") << QByteArray("<FEFF00430061>") << QString("Ca");
        // The carriage return and line feed together become one space, and the tab another, so a
        // title stays on a single line.
        QTest::newRow("lines and tabs") << QByteArray("(a\\r\\nb\\tc)") << QString("a b c");
        // A title of 100000 letters comes back as its first 300 followed by an ellipsis, 301
        // characters in all.
        QTest::newRow("very long") << "(" + QByteArray(100000, 'x') + ")" << QString(300, 'x') + "…";
    }
    void outline_titles_in_any_encoding() {
        QFETCH(QByteArray, title);
        QFETCH(QString, expected);
        engine::Document doc =
            engine::Document::open(written_file(dir, "titles.pdf", listed_outline_pdf(1, title)));
        const engine::Outline outline = engine::read_outline(doc);
        QCOMPARE(outline.entries.size(), size_t(1));
        QCOMPARE(outline.entries[0].title, expected);
    }

    void a_long_outline_is_read_up_to_its_bound() {
        // One entry more than the default limit of 100000, so the last one is dropped and `cut` is
        // set.
        engine::Document doc =
            engine::Document::open(written_file(dir, "long.pdf", listed_outline_pdf(100001)));
        const engine::Outline outline = engine::read_outline(doc);
        QVERIFY(outline.cut);
        QCOMPARE(outline.entries.size(), size_t(100000));
        QCOMPARE(outline.entries.back().target.page, 0);
    }

    // Read level by level without a call per level, so a file cannot exhaust the stack.
    void a_deep_outline_is_read_whole() {
        engine::Document doc =
            engine::Document::open(written_file(dir, "deep.pdf", nested_outline_pdf(50000)));
        const engine::Outline outline = engine::read_outline(doc);
        QVERIFY(!outline.cut);
        QCOMPARE(outline.entries.size(), size_t(50000));
        // Depth counts from 0, so the innermost of 50000 nested entries is at 49999. The number of
        // entries stays under the default limit, which is why `cut` is false.
        QCOMPARE(outline.entries.back().depth, 49999);
        QCOMPARE(outline.entries.back().target.page, 0);
    }

    void links_on_turned_and_cropped_pages_data() {
        QTest::addColumn<int>("rotate");
        QTest::newRow("0") << 0;
        QTest::newRow("90") << 90;
        QTest::newRow("180") << 180;
        QTest::newRow("270") << 270;
    }
    void links_on_turned_and_cropped_pages() {
        QFETCH(int, rotate);
        const QString path = written_file(dir, "links.pdf", linked_pdf(rotate));
        engine::Document doc = engine::Document::open(path);
        const std::vector<engine::PageLink> links = engine::page_links(doc, 0);
        struct Expected {
            QRectF area;
            Kind kind;
            int page;
            QPointF place;
            QString address;
        };
        // Fills the place of rows whose target is not a page. It is never compared, since NaN
        // would fail any comparison.
        const QPointF nowhere(qQNaN(), qQNaN());
        const QList<Expected> expected = {
            {shown_rect(100, 650, 200, 700, rotate), Kind::Page, 1, shown(100, 700, rotate), {}},
            {shown_rect(300, 650, 400, 700, rotate), Kind::Web, -1, nowhere, "https://example.org/a"},
            {shown_rect(100, 400, 200, 450, rotate), Kind::File, -1, nowhere, {}},
            {shown_rect(300, 400, 400, 450, rotate), Kind::Page, 1, shown(100, 700, rotate), {}},
            {shown_rect(300, 200, 400, 250, rotate), Kind::File, -1, nowhere, "file:///etc/passwd"},
        };
        QCOMPARE(links.size(), size_t(expected.size()));
        for (int i = 0; i < expected.size(); ++i) {
            // Taken by reference because the hit test below is compared by address: link_at must
            // return a pointer to this very element of `links`, and a copy would never match.
            const engine::PageLink& link = links[size_t(i)];
            QVERIFY2(near(link.area, expected[i].area), qPrintable(QString::number(i)));
            QCOMPARE(link.target.kind, expected[i].kind);
            QCOMPARE(link.target.page, expected[i].page);
            if (expected[i].kind == Kind::Page)
                QVERIFY2(near(link.target.place, expected[i].place), qPrintable(QString::number(i)));
            // An empty address in the table means "not checked", as in the third row, where only
            // the kind, page and area are compared.
            if (!expected[i].address.isEmpty())
                QCOMPARE(link.target.address, expected[i].address);
            // The hit test finds it at its middle, and only it.
            QCOMPARE(view::link_at(links, expected[i].area.center()), &link);
        }
        QCOMPARE(view::link_at(links, shown(150, 325, rotate)), nullptr); // the missing page's link
        QCOMPARE(view::link_at(links, shown(350, 325, rotate)), nullptr); // the script's
    }
};

QTEST_MAIN(OutlineLinksTest)
#include "test_outline_links.moc"
