// Reading page selections: the keywords, lists and ranges, numbers of any length, and every
// malformed form.

#include "ops/page_selection.h"
#include "tests/support/windows_left.h"

#include <QtTest>

#include <numeric>

using Pages = std::vector<int>;
Q_DECLARE_METATYPE(Pages)

namespace {

Pages every(int total) {
    Pages pages(static_cast<size_t>(total), 0);
    std::iota(pages.begin(), pages.end(), 0);
    return pages;
}

} // namespace

class PageSelectionTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QVERIFY(no_windows_left()); }
    void selects_data();
    void selects();
    void rejects_data();
    void rejects();
    void long_numbers_cost_nothing();
};

void PageSelectionTest::selects_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("total");
    QTest::addColumn<Pages>("expected");
    QTest::newRow("tutte") << "tutte" << 10 << every(10);
    QTest::newRow("TUTTE between blanks") << " TUTTE " << 10 << every(10);
    QTest::newRow("All") << "All" << 10 << every(10);
    QTest::newRow("empty") << "" << 10 << every(10);
    QTest::newRow("blanks only") << "   \t " << 10 << every(10);
    QTest::newRow("list and range") << "1,3,5-8" << 10 << Pages{0, 2, 4, 5, 6, 7};
    QTest::newRow("blanks, duplicates, order") << "3, 1 ,3" << 10 << Pages{0, 2};
    QTest::newRow("range with blanks") << "1 - 3" << 10 << Pages{0, 1, 2};
    QTest::newRow("reversed range") << "8-5" << 10 << Pages{};
    QTest::newRow("range past the end") << "9-12" << 10 << Pages{8, 9};
    QTest::newRow("range from zero") << "0-2" << 10 << Pages{0, 1};
    QTest::newRow("outside the document") << "0,11" << 10 << Pages{};
    QTest::newRow("plus sign") << "+2" << 10 << Pages{1};
    QTest::newRow("huge range") << "1-999999999" << 10 << every(10);
    QTest::newRow("range of any length") << "1-99999999999999999999" << 10 << every(10);
    QTest::newRow("number of any length") << "99999999999999999999" << 10 << Pages{};
    QTest::newRow("negative number of any length as last page") << "2--99999999999999999999" << 10 << Pages{};
    QTest::newRow("leading zeros") << "0000000000000000000000003" << 10 << Pages{2};
    QTest::newRow("signed range") << "+2-+4" << 10 << Pages{1, 2, 3};
    QTest::newRow("overlapping ranges") << "2-5,4-7,5" << 10 << Pages{1, 2, 3, 4, 5, 6};
    QTest::newRow("a range inside another") << "1-9,3-4" << 10 << Pages{0, 1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("no pages at all") << "1-5" << 0 << Pages{};
    QTest::newRow("tutte of no pages") << "tutte" << 0 << Pages{};
}

void PageSelectionTest::selects() {
    QFETCH(QString, text);
    QFETCH(int, total);
    QFETCH(Pages, expected);
    QCOMPARE(ops::parse_pages(text, total), expected);
}

void PageSelectionTest::rejects_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("two commas") << "1,,2";
    QTest::newRow("comma at the end") << "1,";
    QTest::newRow("comma at the start") << ",1";
    QTest::newRow("letters") << "x";
    QTest::newRow("range without first page") << "-3";
    QTest::newRow("range without last page") << "3-";
    QTest::newRow("last part no integer") << "1-2-3";
    QTest::newRow("keyword with more words") << "tutte le pagine";
    QTest::newRow("sign alone") << "+";
    QTest::newRow("dash alone") << "-";
    QTest::newRow("double sign") << "++2";
    QTest::newRow("decimal") << "2.0";
    QTest::newRow("digits of another script") << "٣";
    QTest::newRow("tab inside") << "1,\t2";
}

void PageSelectionTest::rejects() {
    QFETCH(QString, text);
    try {
        ops::parse_pages(text, 10);
        QFAIL("accepted");
    } catch (const PageSelectionError& e) {
        QVERIFY(QString::fromUtf8(e.what()).startsWith("selezione di pagine non valida"));
    }
}

void PageSelectionTest::long_numbers_cost_nothing() {
    // A range to a number of a hundred thousand digits still selects the document's pages only.
    const QString huge = "2-" + QString(100000, '9');
    QCOMPARE(ops::parse_pages(huge, 3), (Pages{1, 2}));
    QCOMPARE(ops::parse_pages(huge + ",1", 3), (Pages{0, 1, 2}));
}

QTEST_GUILESS_MAIN(PageSelectionTest)
#include "test_page_selection.moc"
