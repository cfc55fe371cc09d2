// Page and Bates numbers: the pattern's fields, the text pdftotext reads on each chosen page, where
// poppler finds it for each position (a turned page included), and the refusals.

#include "engine/document.h"
#include "engine/error.h"
#include "ops/page_numbers.h"
#include "ops/page_selection.h"
#include "tests/support/independent_reader.h"
#include "tests/support/page_tree_pdf.h"
#include "tests/support/windows_left.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks the numbering in two stages: the pattern expansion alone, through ops::page_number_text,
// and then whole files written by ops::write_page_numbers and read back with poppler. The data
// functions fill tables whose rows Qt Test feeds one at a time to the test of the same name, and
// declaring NumberPosition as a metatype lets it be a column of such a table. The tests share one
// temporary folder, so they use file names of their own to keep clear of each other.
Q_DECLARE_METATYPE(NumberPosition)

class PageNumbersTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // Qt Test runs this after each test function and after each data row, so a leftover window is
    // reported against the case that left it.
    void cleanup() { QVERIFY(no_windows_left()); }
    void fills_the_pattern_data();
    void fills_the_pattern();
    void numbers_the_chosen_pages();
    void places_the_number_data();
    void places_the_number();
    void refusals();
};

// Each row is read with the number 7 and the last number 12. A field may carry a width with
// leading zeros, so {n:06} gives 000007 and {N:03} gives 012. Text that is not a complete known
// field is kept as it stands: {x} names no field and "{n" is never closed.
void PageNumbersTest::fills_the_pattern_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "{n}"
                           << "7";
    QTest::newRow("of the last") << "Pagina {n} di {N}"
                                 << "Pagina 7 di 12";
    QTest::newRow("Bates") << "ABC{n:06}"
                           << "ABC000007";
    QTest::newRow("padded last") << "{n}/{N:03}"
                                 << "7/012";
    QTest::newRow("no field") << "Riservato"
                              << "Riservato";
    QTest::newRow("a brace alone") << "{x} {n"
                                   << "{x} {n";
}

void PageNumbersTest::fills_the_pattern() {
    QFETCH(QString, format);
    QFETCH(QString, text);
    QCOMPARE(ops::page_number_text(format, 7, 12), text);
}

// {N} is the last number written, not the page count of the document: three pages chosen and a
// start of 9 give 9, 10 and 11, so {N} is 11 although the file has four pages. The count runs over
// the chosen pages, so page 2 gets 9.
void PageNumbersTest::numbers_the_chosen_pages() {
    const QString source = dir.filePath("numbers.pdf");
    const QString target = dir.filePath("numbered.pdf");
    write_page_tree_pdf(source, {TreePage{}, TreePage{}, TreePage{}, TreePage{}});
    engine::Document doc = engine::Document::open(source);
    PageNumberOptions options;
    options.format = "DOC-{n:04} / {N}";
    options.start = 9;
    options.pages = "2-4";
    ops::write_page_numbers(doc, options, target);
    // pdftotext ends each page with a form feed, so item 0 is page 1. That page is outside "2-4"
    // and must stay without text.
    const QStringList pages = poppler_text(target).split('\f');
    QCOMPARE(pages.value(0).trimmed(), QString());
    QCOMPARE(pages.value(1).trimmed(), QString("DOC-0009 / 11"));
    QCOMPARE(pages.value(2).trimmed(), QString("DOC-0010 / 11"));
    QCOMPARE(pages.value(3).trimmed(), QString("DOC-0011 / 11"));
    QVERIFY(qpdf_check(target));
}

void PageNumbersTest::places_the_number_data() {
    QTest::addColumn<NumberPosition>("position");
    QTest::addColumn<int>("rotate");
    QTest::addColumn<QString>("text");
    QTest::newRow("bottom centre") << NumberPosition::BottomCentre << 0 << "12";
    QTest::newRow("bottom right") << NumberPosition::BottomRight << 0 << "12";
    QTest::newRow("top left") << NumberPosition::TopLeft << 0 << "12";
    QTest::newRow("top centre, turned") << NumberPosition::TopCentre << 90 << "12";
    // The Cyrillic text has two words, so this row also exercises the joining of the word boxes in
    // places_the_number.
    QTest::newRow("bottom right, embedded face") << NumberPosition::BottomRight << 0 << "Страница 12";
}

void PageNumbersTest::places_the_number() {
    QFETCH(NumberPosition, position);
    QFETCH(int, rotate);
    QFETCH(QString, text);
    const QString source = dir.filePath("place.pdf");
    const QString target = dir.filePath("placed.pdf");
    write_page_tree_pdf(source, {TreePage{595, 842, rotate, {}, {}}});
    engine::Document doc = engine::Document::open(source);
    PageNumberOptions options;
    // The expected text is turned back into a pattern: "Страница 12" becomes "Страница {n}", and a
    // start of 12 on a one-page file prints the same text again. A row whose text lacks "12" would
    // print no number.
    options.format = QString(text).replace("12", "{n}");
    options.start = 12;
    options.size = 20;
    options.position = position;
    ops::write_page_numbers(doc, options, target);

    const QList<PopplerWord> words = poppler_words(target, 1);
    QStringList read;
    QRectF box;
    // Poppler reports word by word. The union of the boxes is the extent of the whole label, which
    // is what the position applies to. The first word replaces the null box instead of being
    // united with it.
    for (const PopplerWord& word : words) {
        read << word.text;
        box = box.isNull() ? word.box : box.united(word.box);
    }
    QCOMPARE(read.join(' '), text);
    // Positions refer to the page as the reader sees it, so a quarter turn swaps the sides: 595 ×
    // 842 is seen as 842 × 595, and the centre is expected at 421.
    const QSizeF page = rotate ? QSizeF(842, 595) : QSizeF(595, 842);
    const double middle = box.center().x();
    switch (position) {
    case NumberPosition::BottomCentre:
    case NumberPosition::TopCentre:
        QVERIFY2(std::abs(middle - page.width() / 2) < 1, qPrintable(QString::number(middle)));
        break;
    // The right edge of the text is expected 28 points in from the page's edge, at 567 on a page
    // 595 wide.
    case NumberPosition::BottomRight:
        QVERIFY2(std::abs(box.right() - (page.width() - 28)) < 1.5, qPrintable(QString::number(box.right())));
        break;
    // Of the positions in the table, TopLeft is the one that comes here; a new row for another
    // position needs its own case if it is not aligned left.
    default:
        QVERIFY2(std::abs(box.left() - 28) < 1.5, qPrintable(QString::number(box.left())));
    }
    // Heights are measured from the top of the page downwards. A label at the top must lie between
    // 20 and 60 points, one at the bottom of an 842-point page between 782 and 822.
    const bool top = position == NumberPosition::TopLeft || position == NumberPosition::TopCentre;
    if (top)
        QVERIFY2(box.top() > 20 && box.bottom() < 60, qPrintable(QString::number(box.top())));
    else
        QVERIFY2(box.bottom() < page.height() - 20 && box.top() > page.height() - 60,
                 qPrintable(QString::number(box.top())));
}

// A blank pattern and a size of 2 are refused with engine::Error, a malformed page list with
// PageSelectionError. The three attempts share one target, so the last check shows that none of
// them left a file behind.
void PageNumbersTest::refusals() {
    const QString source = dir.filePath("refused.pdf");
    const QString target = dir.filePath("refused_out.pdf");
    write_page_tree_pdf(source, {TreePage{}});
    engine::Document doc = engine::Document::open(source);
    PageNumberOptions empty;
    empty.format = " ";
    QVERIFY_THROWS_EXCEPTION(engine::Error, ops::write_page_numbers(doc, empty, target));
    PageNumberOptions tiny;
    tiny.size = 2;
    QVERIFY_THROWS_EXCEPTION(engine::Error, ops::write_page_numbers(doc, tiny, target));
    PageNumberOptions malformed;
    malformed.pages = "1,,x";
    QVERIFY_THROWS_EXCEPTION(PageSelectionError, ops::write_page_numbers(doc, malformed, target));
    QVERIFY(!QFile::exists(target));
}

QTEST_GUILESS_MAIN(PageNumbersTest)
#include "test_page_numbers.moc"
