// Reading page selections: the keywords, lists and ranges, numbers of any length, and every
// malformed form.

#include "ops/page_selection.h"
#include "tests/support/windows_left.h"

#include <QtTest>

#include <numeric>

using Pages = std::vector<int>;
// The macro must stand at global scope, outside any namespace. It lets the test tables carry Pages
// as a column type.
Q_DECLARE_METATYPE(Pages)

namespace {

// Gives the zero-based indexes of a whole document: every(3) is {0, 1, 2} and every(0) is empty. A
// negative total would become a huge size in the cast.
Pages every(int total) {
    Pages pages(static_cast<size_t>(total), 0);
    std::iota(pages.begin(), pages.end(), 0);
    return pages;
}

} // namespace

// Each _data slot fills the table for the slot of the same name, which Qt Test runs once per row.
// Two readings of the same syntax are compared: parse_pages gives a sorted set and drops pages
// outside the document, while page_sequence keeps order and repeats and throws for a missing page.
class PageSelectionTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each row too, so a failure points at the row that caused it.
    void cleanup() { QVERIFY(no_windows_left()); }
    void selects_data();
    void selects();
    void rejects_data();
    void rejects();
    void long_numbers_cost_nothing();
    void sequences_data();
    void sequences();
    void sequence_refuses_missing_pages_data();
    void sequence_refuses_missing_pages();
};

// Page numbers in the text count from 1, expected indexes from 0: "3, 1 ,3" becomes {0, 2}, sorted
// and without the repeat.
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
    QTest::newRow("reversed range") << "8-5" << 10 << Pages{4, 5, 6, 7};
    QTest::newRow("last page") << "z" << 10 << Pages{9};
    // r counts back from the last page: in ten pages r3 is page 8, index 7.
    QTest::newRow("from the end") << "r3-z" << 10 << Pages{7, 8, 9};
    QTest::newRow("r1 is the last") << "r1,1" << 10 << Pages{0, 9};
    // Parity goes by position in the range, not by page number: 2-7:odd takes the first, third and
    // fifth entries, pages 2, 4 and 6.
    QTest::newRow("odd of a range") << "2-7:odd" << 10 << Pages{1, 3, 5};
    QTest::newRow("even of a range") << "2-7:even" << 10 << Pages{2, 4, 6};
    QTest::newRow("odd of a backward range") << "z-1:odd" << 10 << Pages{1, 3, 5, 7, 9};
    QTest::newRow("even of a range past the end") << "8-99:even" << 10 << Pages{8};
    // Positions count from the written start, before clipping: 0, 2 and 4 are the odd entries, and
    // dropping 0 leaves pages 2 and 4. Clipping first would give pages 1 and 3.
    QTest::newRow("odd of a range from zero") << "0-4:odd" << 10 << Pages{1, 3};
    QTest::newRow("even of one page") << "3:even" << 10 << Pages{};
    // r12 of ten pages lies before page 1, so the range is cut to pages 1 and 2.
    QTest::newRow("from before the start") << "r12-2" << 10 << Pages{0, 1};
    QTest::newRow("range past the end") << "9-12" << 10 << Pages{8, 9};
    QTest::newRow("range from zero") << "0-2" << 10 << Pages{0, 1};
    QTest::newRow("outside the document") << "0,11" << 10 << Pages{};
    QTest::newRow("plus sign") << "+2" << 10 << Pages{1};
    QTest::newRow("huge range") << "1-999999999" << 10 << every(10);
    QTest::newRow("range of any length") << "1-99999999999999999999" << 10 << every(10);
    QTest::newRow("number of any length") << "99999999999999999999" << 10 << Pages{};
    // The first dash separates the ends and the second is a sign, so this runs backwards from page
    // 2 and is clipped at page 1.
    QTest::newRow("negative number of any length as last page")
        << "2--99999999999999999999" << 10 << Pages{0, 1};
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

// These are errors of form; a well-formed number outside the document is no error for parse_pages.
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
    // Unicode classes this character as a decimal digit, so a general digit test would let it
    // through.
    QTest::newRow("digits of another script") << "٣";
    QTest::newRow("tab inside") << "1,\t2";
    QTest::newRow("r without a number") << "r-3";
    QTest::newRow("signed r") << "r+1";
    QTest::newRow("z with a number") << "z2";
    QTest::newRow("parity without a page") << ":odd";
    QTest::newRow("unknown parity") << "1-3:dispari";
}

void PageSelectionTest::rejects() {
    QFETCH(QString, text);
    try {
        ops::parse_pages(text, 10);
        // Reached only when nothing was thrown; the handler below takes PageSelectionError alone,
        // so another exception type fails the test too.
        QFAIL("accepted");
    } catch (const PageSelectionError& e) {
        QVERIFY(QString::fromUtf8(e.what()).startsWith("selezione di pagine non valida"));
    }
}

void PageSelectionTest::long_numbers_cost_nothing() {
    // A range to a number of a hundred thousand digits still selects the document's pages only.
    const QString huge = "2-" + QString(100000, '9');
    QCOMPARE(ops::parse_pages(huge, 3), (Pages{1, 2}));
    // The part after the long number must still be read, and its page sorted to the front.
    QCOMPARE(ops::parse_pages(huge + ",1", 3), (Pages{0, 1, 2}));
}

// All rows are read against five pages, so z and r1 both mean page 5, index 4.
void PageSelectionTest::sequences_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Pages>("expected");
    QTest::newRow("order kept") << "3,1" << Pages{2, 0};
    QTest::newRow("repeats kept") << "2, 2,1-2" << Pages{1, 1, 0, 1};
    QTest::newRow("backwards") << "z-3" << Pages{4, 3, 2};
    // Positions follow the direction of the range: 5, 4, 3, 2, 1 has 5, 3 and 1 at its odd places.
    QTest::newRow("odd backwards") << "r1-1:odd" << Pages{4, 2, 0};
    QTest::newRow("even backwards") << "5-1:even" << Pages{3, 1};
    QTest::newRow("every page") << "tutte" << every(5);
    QTest::newRow("old syntax") << "1,3,4-5" << Pages{0, 2, 3, 4};
}

void PageSelectionTest::sequences() {
    QFETCH(QString, text);
    QFETCH(Pages, expected);
    QCOMPARE(ops::page_sequence(text, 5), expected);
}

void PageSelectionTest::sequence_refuses_missing_pages_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named");
    // The message names the end as written, 9, not 6, the first page missing.
    QTest::newRow("past the end") << "2-9"
                                  << "la pagina 9 non c'è: il documento ha 5 pagine";
    QTest::newRow("zero") << "0,1"
                          << "la pagina 0 non c'è";
    QTest::newRow("from the end") << "1,r6"
                                  << "la pagina r6 non c'è";
    // The digits must come back unchanged, though the number fits no built-in integer type.
    QTest::newRow("huge") << "1-99999999999999999999"
                          << "la pagina 99999999999999999999 non c'è";
    // Page 9 is missing as well, but the malformed part is what gets reported.
    QTest::newRow("malformed first") << "1-x,9"
                                     << "selezione di pagine non valida";
}

void PageSelectionTest::sequence_refuses_missing_pages() {
    QFETCH(QString, text);
    QFETCH(QString, named);
    try {
        ops::page_sequence(text, 5);
        QFAIL("accepted");
    } catch (const PageSelectionError& e) {
        // Only the start is compared, so rows may leave out the page count; a failure prints the
        // whole message.
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(named), e.what());
    }
}

QTEST_GUILESS_MAIN(PageSelectionTest)
#include "test_page_selection.moc"
