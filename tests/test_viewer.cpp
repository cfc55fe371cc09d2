// The page view: label sizes and scroll positions, the picture of a page, columns longer than a
// widget can be, drawing only near the viewport on the render worker (requests that are no
// longer wanted dropped), tiles of big pages, and where a new or edited document starts.

#include "engine/document.h"
#include "engine/error.h"
#include "tests/support/fixtures.h"
#include "tests/support/windows_left.h"
#include "tests/support/work_wait.h"
#include "view/page_column.h"
#include "view/pdf_viewer.h"
#include "view/render_queue.h"
#include "view/render_worker.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <mutex>

namespace {

// The pixels of the image area of page `index` as the view paints it now.
QImage painted_image(PDFViewer& viewer, int index) {
    const QRect label(QPoint(viewer.page_left(index) - viewer.horizontalScrollBar()->value(),
                             int(viewer.page_top(index) - viewer.scroll_position())),
                      viewer.label_size(index));
    return viewer.viewport()->grab(label).toImage().convertToFormat(QImage::Format_RGB32);
}

int non_white_pixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) != qRgb(255, 255, 255);
    return n;
}

} // namespace

class ViewerTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<PDFViewer> viewer;

    QString pdf(const QString& name, const QList<PageSpec>& pages) {
        const QString path = dir.filePath(name);
        if (!QFileInfo::exists(path))
            write_pdf(path, pages);
        return path;
    }

private slots:
    void init() {
        viewer = std::make_unique<PDFViewer>();
        viewer->resize(900, 700);
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    }
    void cleanup() {
        viewer.reset();
        QVERIFY(no_windows_left());
    }

    void starts_empty() {
        QCOMPARE(viewer->page_count(), 0);
        QCOMPARE(viewer->zoom(), 1.15);
        QCOMPARE(viewer->column_height(), 0);
        QVERIFY(!viewer->has_document());
        // A zoom change without a document only stores the zoom; the next document uses it.
        viewer->set_zoom(0.7);
        QCOMPARE(viewer->zoom(), 0.7);
        viewer->load_pdf(pdf("a.pdf", pages_of(2)));
        QCOMPARE(viewer->zoom(), 0.7);
        QCOMPARE(viewer->label_size(0), QSize(429 + 28, 555 + 28));
    }

    void label_sizes_data() {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QSize>("label");
        QTest::newRow("letter at 1.15") << QSizeF(612, 792) << 1.15 << QSize(704 + 28, 911 + 28);
        QTest::newRow("letter at 3.0") << QSizeF(612, 792) << 3.0 << QSize(1836 + 28, 2376 + 28);
        QTest::newRow("A4 at 0.35") << QSizeF(595, 842) << 0.35 << QSize(209 + 28, 295 + 28);
        QTest::newRow("odd size at 1.45") << QSizeF(101.5, 77.25) << 1.45 << QSize(148 + 28, 113 + 28);
    }
    // Each page looks as a label with the page's style sheet and its rendered image would.
    void page_picture() {
        QFETCH(QSizeF, page);
        QFETCH(double, zoom);
        QFETCH(QSize, label);
        viewer->resize(1000, 900);
        viewer->set_zoom(zoom);
        const QString path =
            pdf(QString("sized-%1.pdf").arg(page.width()), {PageSpec{page.width(), page.height()}});
        viewer->load_pdf(path);
        QCOMPARE(viewer->label_size(0), label);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(0), WORK_WAIT_MS);

        QLabel reference;
        reference.setAlignment(Qt::AlignCenter);
        reference.setStyleSheet("background: white; border: 1px solid #d1d5db; margin: 12px;");
        reference.setPixmap(QPixmap::fromImage(engine::Document::open(path).render_page(0, zoom)));
        reference.setFixedSize(label);
        const QImage expected = reference.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Within the viewport only; the margin shows the view's background.
        const QRect visible =
            QRect(QPoint(12, 12), label - QSize(24, 24)) &
            QRect(QPoint(0, 0), viewer->viewport()->size() - QSize(viewer->page_left(0), 0));
        QCOMPARE(painted_image(*viewer, 0).copy(visible), expected.copy(visible));
    }
    void page_picture_data() { label_sizes_data(); }

    void column_of_mixed_sizes() {
        viewer->load_pdf(pdf("mixed.pdf", {PageSpec{612, 792}, PageSpec{842, 595}, PageSpec{300, 400},
                                           PageSpec{612, 792, 90}}));
        QCOMPARE(viewer->page_count(), 4);
        QCOMPARE(viewer->label_size(3), QSize(911 + 28, 704 + 28)); // rotated: landscape
        // One column in page order, each page centred, with the same gap between neighbours.
        const qint64 gap = viewer->page_top(1) - (viewer->page_top(0) + viewer->label_size(0).height());
        QVERIFY(gap > 0);
        const int width = std::max(viewer->viewport()->width(), int(viewer->label_size(1).width() + 2 * 9));
        for (int i = 0; i < 4; ++i) {
            const int centre = viewer->page_left(i) + viewer->label_size(i).width() / 2;
            QVERIFY2(qAbs(centre - width / 2) <= 12, qPrintable(QString("page %1 at %2").arg(i).arg(centre)));
            if (i > 0)
                QCOMPARE(viewer->page_top(i) - viewer->page_top(i - 1) - viewer->label_size(i - 1).height(),
                         gap);
        }
        // The widest page sets the column's width: the others are centred in it.
        QCOMPARE(viewer->page_left(1) - viewer->page_left(0),
                 (viewer->label_size(0).width() - viewer->label_size(1).width()) / 2);
        QVERIFY(viewer->column_height() > viewer->page_top(3) + viewer->label_size(3).height());
    }

    void column_longer_than_a_widget() {
        // 7,200 Letter pages at zoom 3 make a column of over 17 million pixels, past the
        // 16,777,215 a widget can be tall.
        viewer->set_zoom(3.0);
        viewer->load_pdf(pdf("tall.pdf", pages_of(7200)));
        QVERIFY(viewer->column_height() > 16'777'215);
        const qint64 step = viewer->page_top(1) - viewer->page_top(0);
        QCOMPARE(viewer->page_top(7199), viewer->page_top(0) + 7199 * step);
        QScrollBar* bar = viewer->verticalScrollBar();
        QVERIFY(qint64(bar->maximum()) >= viewer->column_height() - viewer->viewport()->height());

        viewer->goto_page(7000);
        QCOMPARE(viewer->scroll_position(), viewer->page_top(7000));
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(7000), WORK_WAIT_MS);
        QVERIFY(non_white_pixels(painted_image(*viewer, 7000)) > 1000);
        // The end of the scroll bar shows the last page.
        bar->setValue(bar->maximum());
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(7199), WORK_WAIT_MS);
        QVERIFY(viewer->scroll_position() + viewer->viewport()->height() >= viewer->column_height());
    }

    void scroll_units_data() {
        QTest::addColumn<qint64>("height");
        QTest::addColumn<int>("unit");
        QTest::newRow("short") << qint64(5000) << 1;
        QTest::newRow("past a widget's limit") << qint64(20'000'000) << 1;
        QTest::newRow("100,000 pages at zoom 3") << qint64(241'000'000) << 1;
        QTest::newRow("a billion pixels") << (qint64(1) << 30) << 1;
        QTest::newRow("past a billion") << (qint64(1) << 30) + 1 << 2;
        QTest::newRow("ten billion") << qint64(10'000'000'000) << 10;
    }
    void scroll_units() {
        QFETCH(qint64, height);
        QFETCH(int, unit);
        QCOMPARE(view::scroll_unit(height), unit);
        QVERIFY(height / view::scroll_unit(height) <= qint64(1) << 30);
    }

    void column_of_many_pages() {
        // Only the geometry: 100,000 pages of two sizes at zoom 3.
        std::vector<QRectF> bounds;
        for (int i = 0; i < 100'000; ++i)
            bounds.emplace_back(0, 0, i % 2 ? 842 : 612, i % 2 ? 595 : 792);
        const PageColumn column(bounds, 3.0, ColumnMetrics{9, 9, 9, 9, 6});
        QCOMPARE(column.count(), 100'000);
        QCOMPARE(column.top(0), 9);
        QCOMPARE(column.top(1), 9 + 2376 + 28 + 6);
        const qint64 pair = column.top(2) - column.top(0);
        QCOMPARE(column.top(99'998), 9 + 49'999 * pair);
        QCOMPARE(column.height(), column.bottom(99'999) + 9);
        QCOMPARE(column.width(), 2526 + 28 + 18);
        for (int i : {0, 1, 5000, 99'999}) {
            QCOMPARE(column.first_ending_below(column.top(i)), i);
            QCOMPARE(column.first_ending_below(column.bottom(i) - 1), i);
            QCOMPARE(column.first_ending_below(column.bottom(i)), i + 1);
        }
        QCOMPARE(column.first_ending_below(0), 0);
        QCOMPARE(column.first_ending_below(column.height()), 100'000);
    }

    void zoom_limits_data() {
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("zoom");
        QTest::newRow("inside") << 1.3 << 1.3;
        QTest::newRow("upper limit") << 3.0 << 3.0;
        QTest::newRow("above") << 3.15 << 3.0;
        QTest::newRow("lower limit") << 0.35 << 0.35;
        QTest::newRow("below") << 0.2 << 0.35;
        QTest::newRow("negative") << -4.0 << 0.35;
    }
    void zoom_limits() {
        QFETCH(double, asked);
        QFETCH(double, zoom);
        viewer->load_pdf(pdf("z.pdf", pages_of(2)));
        viewer->set_zoom(asked);
        QCOMPARE(viewer->zoom(), zoom);
        QCOMPARE(viewer->label_size(0), engine::raster_size(QRectF(0, 0, 612, 792), zoom) + QSize(28, 28));
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(0), WORK_WAIT_MS);
    }

    void zoom_shows_the_previous_image_scaled() {
        viewer->load_pdf(pdf("z.pdf", pages_of(2)));
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(0), WORK_WAIT_MS);
        const int drawn = non_white_pixels(painted_image(*viewer, 0));
        QVERIFY(drawn > 1000);
        // No event has run since the zoom: the worker's images for it cannot have arrived, yet
        // the page is not a blank frame.
        viewer->set_zoom(1.45);
        QVERIFY(!viewer->page_drawn(0));
        QVERIFY(non_white_pixels(painted_image(*viewer, 0)) > drawn);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(0), WORK_WAIT_MS);
    }

    void goto_page() {
        // Pages shorter than the viewport, so the last ones cannot come to its top.
        viewer->set_zoom(0.35);
        viewer->load_pdf(pdf("nav.pdf", pages_of(12)));
        QScrollBar* bar = viewer->verticalScrollBar();
        viewer->goto_page(4);
        QCOMPARE(bar->value(), viewer->page_top(4));
        viewer->goto_page(0);
        QCOMPARE(bar->value(), viewer->page_top(0));
        // The last page's top is beyond the scroll range: the bar stops at its end.
        viewer->goto_page(11);
        QVERIFY(viewer->page_top(11) > bar->maximum());
        QCOMPARE(bar->value(), bar->maximum());
        // Outside the pages nothing moves.
        for (int index : {-1, 12, 1000}) {
            viewer->goto_page(index);
            QCOMPARE(bar->value(), bar->maximum());
        }
    }

    void draws_only_near_the_viewport() {
        viewer->load_pdf(pdf("long.pdf", pages_of(300)));
        QCOMPARE(viewer->page_count(), 300);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(0), WORK_WAIT_MS);
        QVERIFY(viewer->pages_with_images().size() <= 4);

        viewer->goto_page(200);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(200), WORK_WAIT_MS);
        QVERIFY(!viewer->pages_with_images().contains(0));
        for (int page : viewer->pages_with_images())
            QVERIFY2(page >= 197 && page <= 204, qPrintable(QString::number(page)));

        // A zoom change keeps the scroll position and draws what is then in view.
        const int value = viewer->verticalScrollBar()->value();
        viewer->set_zoom(3.0);
        QCOMPARE(viewer->verticalScrollBar()->value(), value);
        int in_view = 0;
        while (viewer->page_top(in_view + 1) <= viewer->scroll_position())
            ++in_view;
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(in_view), WORK_WAIT_MS);
        QVERIFY(viewer->pages_with_images().size() <= 6);
    }

    void poster_in_tiles() {
        // 3,000 points square at zoom 3: an image of 9,000 pixels a side, 81 million pixels.
        viewer->resize(1200, 900);
        viewer->set_zoom(3.0);
        viewer->load_pdf(pdf("poster.pdf", {PageSpec{3000, 3000, 0, {}, "Manifesto"}, PageSpec{612, 792}}));
        QCOMPARE(viewer->label_size(0), QSize(9000 + 28, 9000 + 28));
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(0), WORK_WAIT_MS);
        // Only the tiles near the viewport are held: a few, not the 81 million pixels.
        QVERIFY2(viewer->image_pixels() <= 16 * 1024 * 1024,
                 qPrintable(QString::number(viewer->image_pixels())));
        // Its middle, and its far corner, are drawn once scrolled to.
        viewer->verticalScrollBar()->setValue(4500);
        viewer->horizontalScrollBar()->setValue(4000);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(0), WORK_WAIT_MS);
        viewer->verticalScrollBar()->setValue(viewer->page_top(1) - 400);
        viewer->horizontalScrollBar()->setValue(viewer->horizontalScrollBar()->maximum());
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(0), WORK_WAIT_MS);
        QVERIFY(viewer->image_pixels() <= 16 * 1024 * 1024);
    }

    void protected_document_with_its_password() {
        viewer->load_pdf(protected_pdf_path(), engine::Secret(PROTECTED_PASSWORD));
        QCOMPARE(viewer->page_count(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(0), WORK_WAIT_MS);
        QVERIFY(non_white_pixels(painted_image(*viewer, 0)) > 100);
    }

    void failed_load_keeps_document_on_show_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text named .pdf") << "text";
        QTest::newRow("empty") << "empty";
        QTest::newRow("protected") << "protected";
        QTest::newRow("wrong password") << "wrong password";
        QTest::newRow("missing") << "missing";
    }
    void failed_load_keeps_document_on_show() {
        QFETCH(QString, kind);
        const QString good = pdf("good.pdf", pages_of(3));
        viewer->load_pdf(good);
        viewer->goto_page(1);
        const qint64 place = viewer->scroll_position();
        QString bad = dir.filePath("missing.pdf");
        if (kind.contains("protected") || kind.contains("password"))
            bad = protected_pdf_path();
        else if (kind != "missing")
            bad = write_file(dir.path(), "bad.pdf", damaged_pdf(kind));

        try {
            viewer->load_pdf(bad, engine::Secret(kind == "wrong password" ? "sbagliata" : ""));
            QFAIL("the file was loaded");
        } catch (const engine::PasswordRequired&) {
            QVERIFY(bad == protected_pdf_path());
        } catch (const engine::Error&) {
            QVERIFY(bad != protected_pdf_path());
        }
        QCOMPARE(viewer->current_path(), good);
        QCOMPARE(viewer->page_count(), 3);
        QCOMPARE(viewer->scroll_position(), place);
        // The document and its worker still answer: neither was closed.
        QVERIFY(viewer->has_document());
        viewer->set_zoom(1.0);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(1), WORK_WAIT_MS);
    }

    void new_document_starts_at_its_top_and_an_edit_keeps_the_page() {
        viewer->load_pdf(pdf("first.pdf", pages_of(40)));
        viewer->goto_page(25);
        viewer->verticalScrollBar()->setValue(viewer->verticalScrollBar()->value() + 100);
        const qint64 into_page = viewer->scroll_position() - viewer->page_top(25);
        // An edit: a new version of the same document, here with its first page rotated.
        QList<PageSpec> edited = pages_of(40);
        edited[0].rotate = 90;
        viewer->reload_pdf(pdf("edited.pdf", edited));
        QCOMPARE(viewer->scroll_position() - viewer->page_top(25), into_page);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(25), WORK_WAIT_MS);
        // Another document starts at its first page.
        viewer->load_pdf(pdf("second.pdf", pages_of(40)));
        QCOMPARE(viewer->verticalScrollBar()->value(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(0), WORK_WAIT_MS);
        // An edit of a document shown from its very top stays at the very top, the margin above
        // the first page included.
        viewer->reload_pdf(pdf("second_edited.pdf", pages_of(40)));
        QCOMPARE(viewer->verticalScrollBar()->value(), 0);
        // An edit that takes pages away keeps the view inside the document.
        viewer->goto_page(39);
        viewer->reload_pdf(pdf("shorter.pdf", pages_of(5)));
        QCOMPARE(viewer->scroll_position(), viewer->page_top(4));
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(4), WORK_WAIT_MS);
    }

    void long_document_is_measured_after_its_first_page() {
        // Letter and landscape A4 in turn, too many to measure before the first page shows.
        QList<PageSpec> pages;
        for (int i = 0; i < 3500; ++i)
            pages.append(i % 2 ? PageSpec{842, 595} : PageSpec{612, 792});
        const QString path = pdf("measured.pdf", pages);
        viewer->load_pdf(path);
        QCOMPARE(viewer->page_count(), 3500);
        QVERIFY(!viewer->geometry_complete());
        // Until measured, every page takes the first page's size.
        QCOMPARE(viewer->label_size(1), viewer->label_size(0));
        QTRY_VERIFY_WITH_TIMEOUT(viewer->geometry_complete(), WORK_WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(0), WORK_WAIT_MS);
        QCOMPARE(viewer->label_size(1), engine::raster_size(QRectF(0, 0, 842, 595), 1.15) + QSize(28, 28));
        const qint64 pair = viewer->page_top(2) - viewer->page_top(0);
        QCOMPARE(viewer->page_top(3498), viewer->page_top(0) + 1749 * pair);

        // An edit far down keeps its page in view through the provisional sizes and after.
        viewer->goto_page(3001);
        viewer->verticalScrollBar()->setValue(viewer->verticalScrollBar()->value() + 50);
        viewer->reload_pdf(path);
        QVERIFY(!viewer->geometry_complete());
        QVERIFY(viewer->scroll_position() > viewer->page_top(3001));
        QVERIFY(viewer->scroll_position() < viewer->page_top(3002));
        QTRY_VERIFY_WITH_TIMEOUT(viewer->geometry_complete(), WORK_WAIT_MS);
        QVERIFY(qAbs(viewer->scroll_position() - viewer->page_top(3001) - 50) <= 1);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(3001), WORK_WAIT_MS);
    }

    void long_damaged_document_counts_the_pages_it_has() {
        const QString path = write_file(dir.path(), "claims.pdf", damaged_pdf("count too large", 3500));
        QSignalSpy changed(viewer.get(), &PDFViewer::page_count_changed);
        viewer->load_pdf(path);
        // The engine counts the pages the tree holds, not what it claims, so the count laid out
        // before the pages are measured is already the real one.
        QCOMPARE(viewer->page_count(), 3500);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->geometry_complete(), WORK_WAIT_MS);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(viewer->page_count(), 3500);
        viewer->goto_page(3501);
        viewer->goto_page(3499);
        QTRY_VERIFY_WITH_TIMEOUT(viewer->page_drawn(3499), WORK_WAIT_MS);
    }

    void closing_leaves_the_background() {
        viewer->load_pdf(pdf("c.pdf", pages_of(3)));
        viewer->close_document();
        QCOMPARE(viewer->page_count(), 0);
        QVERIFY(!viewer->has_document());
        QVERIFY(viewer->current_path().isEmpty());
        QCOMPARE(viewer->verticalScrollBar()->maximum(), 0);
        QVERIFY(viewer->pages_with_images().isEmpty());
    }

    void queue_drops_what_is_no_longer_wanted() {
        RenderQueue queue;
        const TileRequest a{1, 0, 1.0, QRect(0, 0, 10, 10)};
        const TileRequest b{1, 1, 1.0, QRect(0, 0, 10, 10)};
        const TileRequest c{1, 2, 1.0, QRect(0, 0, 10, 10)};
        queue.replace({a, b});
        QCOMPARE(queue.take(), std::optional(a));
        // `a` is being drawn: wanted again, it is not queued twice; `b`, no longer wanted, goes.
        queue.replace({a, c});
        QCOMPARE(queue.waiting(), std::vector<TileRequest>{c});
        queue.received(a);
        queue.replace({c, a});
        QCOMPARE(queue.waiting(), (std::vector<TileRequest>{c, a}));
        // A request of a later layout is another request.
        TileRequest later = c;
        later.serial = 2;
        queue.replace({later});
        QCOMPARE(queue.take(), std::optional(later));
        queue.stop();
        QCOMPARE(queue.take(), std::nullopt);
    }

    void worker_drops_a_page_scrolled_away() {
        const QString path = pdf("worker.pdf", pages_of(8));
        std::mutex mutex;
        QList<int> delivered;
        {
            RenderWorker worker(path, {}, [&](RenderedTile tile) {
                QVERIFY(tile.error.isEmpty());
                QCOMPARE(tile.image.size(), tile.request.area.size());
                const std::lock_guard lock(mutex);
                delivered.append(tile.request.page);
            });
            // Pages 5 and 6 were in view, then the view moved to page 0 before any was drawn.
            worker.request({TileRequest{1, 5, 1.0, QRect(0, 0, 300, 300)},
                            TileRequest{1, 6, 1.0, QRect(0, 0, 300, 300)}});
            worker.request({TileRequest{1, 0, 1.0, QRect(0, 0, 300, 300)}});
            worker.start();
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    const std::lock_guard lock(mutex);
                    return !delivered.isEmpty();
                }(),
                WORK_WAIT_MS);
        }
        QCOMPARE(delivered, QList<int>{0});
    }

    void worker_reports_what_it_cannot_draw() {
        std::mutex mutex;
        QStringList errors;
        {
            RenderWorker worker(protected_pdf_path(), {}, [&](RenderedTile tile) {
                const std::lock_guard lock(mutex);
                errors.append(tile.error);
            });
            worker.start();
            worker.request({TileRequest{1, 0, 1.0, QRect(0, 0, 50, 50)}});
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    const std::lock_guard lock(mutex);
                    return !errors.isEmpty();
                }(),
                WORK_WAIT_MS);
        }
        QVERIFY(errors.front().contains("password"));
    }
};

QTEST_MAIN(ViewerTest)
#include "test_viewer.moc"
