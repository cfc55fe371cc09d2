// Organising pages: deleting, moving, duplicating, turning and inserting, each read back with qpdf
// and poppler; links, bookmarks and form fields follow their pages; deleting every page is refused.

#include "engine/document.h"
#include "engine/error.h"
#include "ops/page_organiser.h"
#include "tests/support/independent_reader.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/qpdf_structure.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/tool_run.h"
#include "tests/support/windows_left.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Order = std::vector<int>;
// Makes the vector of page indexes usable as a column type in addColumn and QFETCH.
Q_DECLARE_METATYPE(Order)

namespace {

// Four pages 100 to 103 points wide. Page 1 links to page 3 by /Dest, page 2 to page 4 by a GoTo
// action; page 4 holds the text field "nome". Bookmarks: "Terza" (page 3) with the child "Seconda"
// (page 2), then "Prima" (page 1).
QByteArray linked_pdf() {
    // The objects are numbered from 1 in the order listed, and the references rely on it: the
    // pages are 3 to 6, the links 7 and 8, the bookmarks 9, 11 and 13, the outline root 10 and the
    // field 12. An object added anywhere but at the end shifts the later numbers, and the
    // references to them must follow.
    return pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R /AcroForm << /Fields [12 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [7 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 101 100] /Annots [8 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 102 100] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 103 100] /Annots [12 0 R] >>",
        "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /P 3 0 R /Dest [5 0 R /Fit] >>",
        "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /P 4 0 R /A << /S /GoTo /D [6 0 R /Fit] >> >>",
        "<< /Title (Seconda) /Parent 11 0 R /Dest [4 0 R /Fit] >>",
        "<< /Type /Outlines /First 11 0 R /Last 13 0 R /Count 3 >>",
        "<< /Title (Terza) /Parent 10 0 R /Next 13 0 R /First 9 0 R /Last 9 0 R /Count 1 /Dest [5 0 R /Fit] "
        ">>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (nome) /Rect [0 0 50 20] /P 6 0 R >>",
        "<< /Title (Prima) /Parent 10 0 R /Prev 11 0 R /Dest [3 0 R /Fit] >>",
    });
}

// Turns an order of page indexes into the widths a reader should find. The sources give page i the
// width first_width + i, so the width identifies the page: with 100, the order {2, 0} becomes
// {102, 100}.
QList<int> widths_of(const Order& order, int first_width) {
    QList<int> widths;
    for (int index : order)
        widths << first_width + index;
    return widths;
}

} // namespace

// Each test writes a source PDF, runs one page operation from ops into a target file and reads
// that file back with outside tools. The pages differ in width, so a list of widths tells which
// page ended up where. Page indexes passed to ops count from 0, while the page numbers that
// qpdf_structure reports for links, bookmarks and fields count from 1. The operations run in inner
// blocks, so that the documents are gone before the target is read or written again. The temporary
// folder is shared, and target names such as work_move.pdf are reused and overwritten.
class PageOrganiserTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    // Writes the linked document afresh and returns its path. The QFile is closed as the function
    // ends, so the bytes are on disk before the caller opens the path.
    QString linked() {
        const QString file = path("linked.pdf");
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(linked_pdf());
        return file;
    }
    // Every reader sees `widths`, in that order.
    void expect_widths(const QString& file, const QList<int>& widths, const QString& password = {}) {
        // A failed comparison here ends this helper and marks the test as failed, but the calling
        // test goes on with its next line.
        QCOMPARE(page_widths(file, password), widths);
        QCOMPARE(poppler_widths(file, password), widths);
        const QpdfStructure qpdf = qpdf_structure(file, password);
        QVERIFY(qpdf.read);
        QCOMPARE(qpdf.widths, widths);
        // qpdf_check is called without a password, so a protected file is checked by running qpdf
        // directly. Exit code 0 means that qpdf found neither errors nor warnings.
        if (password.isEmpty())
            QVERIFY(qpdf_check(file));
        else
            QCOMPARE(run_tool("qpdf", {"--check", "--password=" + password, file}).exit_code, 0);
    }

private slots:
    void cleanup() { QVERIFY(no_windows_left()); }
    void orders_pages_data();
    void orders_pages();
    void turns_pages_both_ways();
    void pages_keep_what_they_inherited();
    void links_and_bookmarks_follow_a_move();
    void deleting_drops_what_leads_to_the_page();
    void duplicates_are_pages_of_their_own();
    void inserts_a_protected_pdf();
    void refuses_deleting_every_page();
    void a_protected_document_stays_protected();
    void extracts_scattered_pages();
    void writes_selection_text();
};

// "before" counts in the order as it was before the move, and 6 stands for the end of the six
// pages. Moving page 0 before 3 therefore gives 1, 2, 0, 3, 4, 5. Deleting and duplicating do not
// use it, so their rows hold 0.
void PageOrganiserTest::orders_pages_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<Order>("selected");
    QTest::addColumn<int>("before");
    QTest::addColumn<Order>("expected");
    QTest::newRow("delete the first") << "delete" << Order{0} << 0 << Order{1, 2, 3, 4, 5};
    // The selection may come in any order. Deleting is not thrown off by 5, 1, 3, where removing
    // one page would shift the indexes after it.
    QTest::newRow("delete scattered") << "delete" << Order{5, 1, 3} << 0 << Order{0, 2, 4};
    QTest::newRow("delete the last") << "delete" << Order{5} << 0 << Order{0, 1, 2, 3, 4};
    QTest::newRow("move to the start") << "move" << Order{3, 4} << 0 << Order{3, 4, 0, 1, 2, 5};
    QTest::newRow("move to the end") << "move" << Order{0, 2} << 6 << Order{1, 3, 4, 5, 0, 2};
    QTest::newRow("move the first to the start") << "move" << Order{0} << 0 << Order{0, 1, 2, 3, 4, 5};
    QTest::newRow("move onto its own place") << "move" << Order{2, 3} << 2 << Order{0, 1, 2, 3, 4, 5};
    QTest::newRow("move just after itself") << "move" << Order{2, 3} << 4 << Order{0, 1, 2, 3, 4, 5};
    // A target inside the moved block changes nothing: the block 2, 3 placed before 3 stays where
    // it is.
    QTest::newRow("move inside itself") << "move" << Order{2, 3} << 3 << Order{0, 1, 2, 3, 4, 5};
    QTest::newRow("drag forward") << "move" << Order{0} << 3 << Order{1, 2, 0, 3, 4, 5};
    // Moved pages keep their order in the document, not that of the selection: 5, 3 moved before 1
    // arrive as 3, 5.
    QTest::newRow("drag scattered back") << "move" << Order{5, 3} << 1 << Order{0, 3, 5, 1, 2, 4};
    QTest::newRow("duplicate the last") << "duplicate" << Order{5} << 0 << Order{0, 1, 2, 3, 4, 5, 5};
    // Each copy goes directly after its original, wherever the page stands in the selection.
    QTest::newRow("duplicate scattered") << "duplicate" << Order{2, 0} << 0 << Order{0, 0, 1, 2, 2, 3, 4, 5};
    QTest::newRow("duplicate every page")
        << "duplicate" << Order{0, 1, 2, 3, 4, 5} << 0 << Order{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
}

void PageOrganiserTest::orders_pages() {
    QFETCH(QString, action);
    QFETCH(Order, selected);
    QFETCH(int, before);
    QFETCH(Order, expected);
    const QString source = path("six.pdf");
    write_pdf(source, pages_from_width(6, 100));
    // The name depends on the action alone, so rows of the same action overwrite each other's
    // output.
    const QString target = path("work_" + action + ".pdf");
    {
        engine::Document doc = engine::Document::open(source);
        if (action == "delete")
            ops::delete_pages(doc, selected, target);
        else if (action == "move")
            ops::move_pages(doc, selected, before, target);
        else
            ops::duplicate_pages(doc, selected, target);
    }
    expect_widths(target, widths_of(expected, 100));
    // The document rewritten onto its own file reads the same.
    {
        engine::Document doc = engine::Document::open(target);
        // Moving the first page before itself keeps the order, so the widths expected are
        // unchanged while the file being read is also the one being written.
        ops::move_pages(doc, {0}, 0, target);
    }
    expect_widths(target, widths_of(expected, 100));
}

void PageOrganiserTest::turns_pages_both_ways() {
    const QString source = path("turn.pdf");
    write_pdf(source, pages_from_width(4, 100));
    const QString target = path("work_rotate.pdf");
    {
        engine::Document doc = engine::Document::open(source);
        // The turn is added to the page's present rotation and brought back into 0 to 270: -90
        // from 0 reads as 270.
        ops::turn_pages(doc, {0, 2}, -90, target);
    }
    QCOMPARE(poppler_rotations(target), (QList<int>{270, 0, 270, 0}));
    {
        engine::Document doc = engine::Document::open(target);
        // Page index 2 stands at 270 after the first turn, so 90 more brings it to 360, which
        // reads as 0. Page index 3 starts from 0 and reaches 90.
        ops::turn_pages(doc, {2, 3}, 90, target);
    }
    QCOMPARE(poppler_rotations(target), (QList<int>{270, 0, 0, 90}));
}

// Size and rotation may sit on a node of the page tree instead of on the page. A page that changes
// its place must still have the values it inherited, or it would lose its size or its turn.
void PageOrganiserTest::pages_keep_what_they_inherited() {
    // Two levels: the root turns every page, the node below gives two of them their size.
    const QString source = path("nested.pdf");
    QFile out(source);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 3 /Rotate 90 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R 6 0 R] /Count 3 /MediaBox [0 0 200 100] >>",
        "<< /Type /Page /Parent 3 0 R >>",
        "<< /Type /Page /Parent 3 0 R >>",
        "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 150 100] >>",
    }));
    // The QFile stays in scope for the rest of the test, so it is closed here to get the buffered
    // bytes to disk before the document is opened.
    out.close();
    const QString target = path("work_move.pdf");
    {
        engine::Document doc = engine::Document::open(source);
        ops::move_pages(doc, {2}, 0, target);
    }
    // The page moved to the front has its own width of 150 and takes only the rotation from the
    // root; the other two take 200 from the middle node. The widths are those of the MediaBox,
    // before the turn of 90 degrees.
    QCOMPARE(poppler_widths(target), (QList<int>{150, 200, 200}));
    QCOMPARE(poppler_rotations(target), (QList<int>{90, 90, 90}));
    const QString copied = path("work_duplicate.pdf");
    {
        engine::Document doc = engine::Document::open(source);
        ops::duplicate_pages(doc, {0}, copied);
    }
    // The copy of the first page must show the inherited width and rotation too, though its
    // original states neither on the page itself.
    QCOMPARE(poppler_widths(copied), (QList<int>{200, 200, 200, 150}));
    QCOMPARE(poppler_rotations(copied), (QList<int>{90, 90, 90, 90}));
    QVERIFY(qpdf_check(copied));
}

void PageOrganiserTest::links_and_bookmarks_follow_a_move() {
    const QString target = path("work_move.pdf");
    {
        engine::Document doc = engine::Document::open(linked());
        // The third page, which the first page's link and "Terza" lead to, goes first.
        ops::move_pages(doc, {2}, 0, target);
    }
    expect_widths(target, {102, 100, 101, 103});
    const QpdfStructure read = qpdf_structure(target);
    // The link of the page that was first (now second) still leads to the page 102 wide.
    QCOMPARE(read.link_targets, (QList<QList<int>>{{}, {1}, {4}, {}}));
    // The two leading spaces mark a child bookmark. The outline keeps its own order and nesting
    // although the pages have changed places.
    QCOMPARE(read.outline, (QStringList{"Terza", "  Seconda", "Prima"}));
    // The new page order is 3, 1, 2, 4 in old numbers, so "Terza" leads to page 1, "Seconda" to
    // page 3 and "Prima" to page 2.
    QCOMPARE(read.outline_pages, (QList<int>{1, 3, 2}));
    QCOMPARE(read.fields, (QList<QPair<QString, int>>{{"nome", 4}}));
}

void PageOrganiserTest::deleting_drops_what_leads_to_the_page() {
    const QString target = path("work_delete.pdf");
    {
        engine::Document doc = engine::Document::open(linked());
        ops::delete_pages(doc, {2, 3}, target);
    }
    expect_widths(target, {100, 101});
    const QpdfStructure read = qpdf_structure(target);
    // Both links led to deleted pages; "Terza" gives its place to its child.
    QCOMPARE(read.link_targets, (QList<QList<int>>{{}, {}}));
    // "Seconda" has lost its indentation: it moves up to the top level, ahead of "Prima", instead
    // of vanishing with its deleted parent.
    QCOMPARE(read.outline, (QStringList{"Seconda", "Prima"}));
    QCOMPARE(read.outline_pages, (QList<int>{2, 1}));
    // The widget of "nome" was on the deleted fourth page, so the form keeps no field.
    QVERIFY(read.fields.isEmpty());
    // Nothing of the deleted pages stays behind in the file.
    QVERIFY(!qpdf_uncompressed(target).contains("/MediaBox [ 0 0 102"));
}

// Duplicating the first and fourth pages gives six pages, with the originals of pages 3 and 4 now
// at 4 and 5. The link on the page 101 wide must lead to 5, the original, and not to its copy at
// 6.
void PageOrganiserTest::duplicates_are_pages_of_their_own() {
    const QString target = path("work_duplicate.pdf");
    {
        engine::Document doc = engine::Document::open(linked());
        ops::duplicate_pages(doc, {0, 3}, target);
    }
    expect_widths(target, {100, 100, 101, 102, 103, 103});
    const QpdfStructure read = qpdf_structure(target);
    // Collecting the page objects in a set drops repeats, so a size of 6 proves that no two
    // entries of the page tree share one object. With a shared object, a later change to one page
    // would show on its twin.
    QCOMPARE(QSet<QString>(read.page_objects.begin(), read.page_objects.end()).size(), 6);
    // The copy of the first page has its own link to the page 102 wide.
    QCOMPARE(read.link_targets, (QList<QList<int>>{{4}, {4}, {6 - 1}, {}, {}, {}}));
    for (const QList<bool>& page : read.annotations_point_home)
        QVERIFY(!page.contains(false));
    // The copied widget is one more widget of the same field.
    QCOMPARE(read.fields, (QList<QPair<QString, int>>{{"nome", 5}, {"nome", 6}}));
}

// The index given is that of the page after which the pages go in: 0 puts them between the pages
// 300 and 301 wide, -1 before the first, and 1, the last index here, at the end. Each case opens
// the base again and so starts from the same two pages.
void PageOrganiserTest::inserts_a_protected_pdf() {
    const QString plain = linked();
    const QString locked = path("locked.pdf");
    QCOMPARE(qpdf_encrypt(plain, locked, "segreto", "padrone", "aes-256").exit_code, 0);
    const QString base = path("base.pdf");
    write_pdf(base, pages_from_width(2, 300));
    const QString target = path("work_insert.pdf");
    {
        engine::Document doc = engine::Document::open(base);
        engine::Document source = engine::Document::open(locked);
        QVERIFY(source.needs_password());
        // The source has to be unlocked before its pages can be taken. The target follows the base
        // document, which has no password, and must open without one.
        QVERIFY(source.authenticate(engine::Secret("segreto")));
        ops::insert_pages_from(doc, source, 0, target);
    }
    expect_widths(target, {300, 100, 101, 102, 103, 301});
    QVERIFY(!requires_password(target));
    const QpdfStructure read = qpdf_structure(target);
    // The inserted pages' links lead to the inserted pages they led to.
    QCOMPARE(read.link_targets, (QList<QList<int>>{{}, {4}, {5}, {}, {}, {}}));
    // Before the first page, and after the last.
    {
        engine::Document doc = engine::Document::open(base);
        engine::Document source = engine::Document::open(plain);
        ops::insert_pages_from(doc, source, -1, target);
    }
    expect_widths(target, {100, 101, 102, 103, 300, 301});
    {
        engine::Document doc = engine::Document::open(base);
        engine::Document source = engine::Document::open(plain);
        ops::insert_pages_from(doc, source, 1, target);
    }
    expect_widths(target, {300, 301, 100, 101, 102, 103});
}

// Two refusals on a document of three pages: a selection of all of them, and index 3, one past the
// last valid index. Neither may create the target.
void PageOrganiserTest::refuses_deleting_every_page() {
    const QString source = path("three.pdf");
    write_pdf(source, pages_from_width(3, 100));
    const QString target = path("work_delete_all.pdf");
    engine::Document doc = engine::Document::open(source);
    try {
        ops::delete_pages(doc, {0, 1, 2}, target);
        // Reached only if nothing was thrown. Without it the test would pass when the deletion
        // goes through, because the comparison of the message sits in the catch block.
        QFAIL("deleting every page was not refused");
    } catch (const engine::Error& refusal) {
        QCOMPARE(QString::fromStdString(refusal.what()),
                 "Non si possono eliminare tutte le pagine: il documento deve conservarne almeno una.");
    }
    QVERIFY(!QFile::exists(target));
    QVERIFY_THROWS_EXCEPTION(engine::Error, ops::delete_pages(doc, {3}, target));
    QVERIFY(!QFile::exists(target));
}

void PageOrganiserTest::a_protected_document_stays_protected() {
    const QString plain = path("chiaro.pdf");
    write_pdf(plain, pages_from_width(4, 100));
    const QString locked = path("chiuso.pdf");
    QCOMPARE(qpdf_encrypt(plain, locked, "segreto", "padrone", "aes-256").exit_code, 0);
    const QString target = path("work_move.pdf");
    {
        engine::Document doc = engine::Document::open(locked);
        QVERIFY(doc.authenticate(engine::Secret("segreto")));
        ops::move_pages(doc, {3}, 0, target);
    }
    // The order alone would not show that the encryption was kept, so the target must first ask
    // for a password and then open with the same one as the source.
    QVERIFY(requires_password(target));
    expect_widths(target, {103, 100, 101, 102}, "segreto");
}

void PageOrganiserTest::extracts_scattered_pages() {
    const QString source = path("five.pdf");
    write_pdf(source, pages_from_width(5, 100));
    const QString target = path("scelte.pdf");
    engine::Document doc = engine::Document::open(source);
    // The selection 4, 0, 1 comes out as 100, 101, 104: extracted pages follow the order of the
    // document, not the order in which they were selected.
    ops::extract_selected_pages(doc, {4, 0, 1}, target);
    expect_widths(target, {100, 101, 104});
}

// Indexes from 0 become page numbers from 1, sorted, with neighbours joined into ranges. In the
// last case 0, 1, 2 become 1-3, 4 becomes 5, and 7, 8 become 8-9, so two neighbours are enough for
// a range. An empty selection gives empty text.
void PageOrganiserTest::writes_selection_text() {
    QCOMPARE(ops::selection_text({}), QString());
    QCOMPARE(ops::selection_text({0}), QString("1"));
    QCOMPARE(ops::selection_text({4, 0, 1, 2, 7, 8}), QString("1-3,5,8-9"));
}

QTEST_MAIN(PageOrganiserTest)
#include "test_page_organiser.moc"
