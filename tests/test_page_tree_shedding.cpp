// A copy that only reads drops the page objects it has read from MuPDF's cache every few thousand
// pages: its reading of a long tree gives the same pages, sizes and numbering as a copy that keeps
// everything, a repeated listing still gets a page object of its own, and the first page found by
// descending the tree is the first page of that reading.

#include "engine/document.h"
#include "engine/page_rotation.h"
#include "tests/support/raw_pdf.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int HALF = 2500; // pages under each of the root's two nodes

int width_of(int page) {
    return 150 + page % 50;
}

// Root (2) over two nodes (3, 4) of 2,500 pages each, pages from object 5; the second node lists the
// very first page once more at its end, and every /Count tells the truth about the listings.
QByteArray long_tree_with_repeat() {
    const auto page = [](int index) { return QByteArray::number(5 + index) + " 0 R "; };
    QByteArray first, second;
    for (int i = 0; i < HALF; ++i) {
        first += page(i);
        second += page(HALF + i);
    }
    second += page(0);
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count " + QByteArray::number(2 * HALF + 1) + " >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [" + first + "] /Count " + QByteArray::number(HALF) + " >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [" + second + "] /Count " + QByteArray::number(HALF + 1) +
            " >>"};
    for (int i = 0; i < 2 * HALF; ++i)
        objects.append(blank_page(width_of(i), i < HALF ? 3 : 4));
    return pdf_from_objects(objects);
}

} // namespace

class PageTreeSheddingTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void reading_copy_reads_as_a_keeping_one();
};

void PageTreeSheddingTest::reading_copy_reads_as_a_keeping_one() {
    const QString path = dir.filePath("lungo.pdf");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(long_tree_with_repeat());
    file.close();

    const int pages = 2 * HALF + 1;
    std::vector<QRectF> kept_bounds;
    {
        engine::Document keeping = engine::Document::open(path);
        QCOMPARE(keeping.page_count(), pages);
        kept_bounds = keeping.page_bounds();
    }
    const engine::ReadingOnly reading;
    engine::Document doc = engine::Document::open(path);
    const std::optional<engine::FirstPage> first = doc.first_page();
    QVERIFY(first);
    QCOMPARE(first->number, 5);
    QCOMPARE(first->claimed_pages, pages);
    QCOMPARE(qRound(first->bounds.width()), width_of(0));

    QCOMPARE(doc.page_count(), pages);
    QVERIFY(doc.page_tree_rewritten());
    const std::vector<QRectF> bounds = doc.page_bounds();
    QCOMPARE(bounds.size(), size_t(pages));
    QCOMPARE(bounds, kept_bounds);
    QCOMPARE(qRound(bounds.back().width()), width_of(0));
    // The repeated listing is a page object of its own, in the tree MuPDF draws pages from: a turn
    // of the last page shows on it alone.
    engine::set_page_rotation(doc, pages - 1, 90);
    QCOMPARE(engine::page_rotation(doc, 0), 0);
    QCOMPARE(doc.render_page(pages - 1, 0.25).size(),
             engine::raster_size(QRectF(0, 0, 100, width_of(0)), 0.25));
    QCOMPARE(doc.render_page(0, 0.25).size(), engine::raster_size(QRectF(0, 0, width_of(0), 100), 0.25));
}

QTEST_GUILESS_MAIN(PageTreeSheddingTest)
#include "test_page_tree_shedding.moc"
