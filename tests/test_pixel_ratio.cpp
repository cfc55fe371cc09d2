// Pages and thumbnails on a screen whose device pixel ratio is 2 (the whole program runs at
// QT_SCALE_FACTOR=2, as on a HiDPI screen) or a fraction: each page's image holds the screen's
// pixels, the column stays in device-independent pixels, and a ratio of 1 draws what it always did.

#include "engine/document.h"
#include "tests/support/fixtures.h"
#include "tests/support/windows_left.h"
#include "tests/support/work_wait.h"
#include "view/device_area.h"
#include "view/page_list.h"
#include "view/page_thumbnails.h"
#include "view/pdf_viewer.h"

#include <QApplication>
#include <QRegion>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

qint64 area(const QSize& size) {
    return qint64(size.width()) * size.height();
}

} // namespace

class PixelRatioTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString pdf(const QString& name, const QList<PageSpec>& pages) {
        const QString path = dir.filePath(name);
        if (!QFileInfo::exists(path))
            write_pdf(path, pages);
        return path;
    }

private slots:
    void cleanup() { QVERIFY(no_windows_left()); }

    void screen_ratio_is_the_views() {
        PDFViewer viewer;
        QCOMPARE(viewer.devicePixelRatioF(), 2.0);
        QCOMPARE(viewer.pixel_ratio(), 2.0);
        viewer.set_pixel_ratio(1.5);
        QCOMPARE(viewer.pixel_ratio(), 1.5);
        viewer.set_pixel_ratio(0);
        QCOMPARE(viewer.pixel_ratio(), 2.0);
    }

    void page_pixels_data() {
        QTest::addColumn<double>("ratio");
        QTest::newRow("1: as before") << 1.0;
        QTest::newRow("2: four times the pixels") << 2.0;
        QTest::newRow("1.5: fractional") << 1.5;
        QTest::newRow("1.25: fractional") << 1.25;
    }
    // Pages small enough for one tile each, so every page with an image holds all of it: at ratio
    // r its image is the page's raster at zoom × r, laid out in the same place of the column.
    void page_pixels() {
        QFETCH(double, ratio);
        PDFViewer viewer;
        viewer.resize(900, 700);
        viewer.set_pixel_ratio(ratio);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.load_pdf(pdf("small.pdf", pages_of(6, 300, 200)));
        // The column does not depend on the ratio.
        QCOMPARE(viewer.label_size(0), QSize(345 + 28, 230 + 28));
        QTRY_VERIFY_WITH_TIMEOUT(viewer.page_drawn(0) && viewer.page_drawn(1), WORK_WAIT_MS);

        const QSize device = engine::raster_size(viewer.page_bounds(0), viewer.zoom() * ratio);
        QCOMPARE(device,
                 ratio == 1 ? QSize(345, 230) : engine::raster_size(QRectF(0, 0, 300, 200), 1.15 * ratio));
        const QList<int> pages = viewer.pages_with_images();
        QVERIFY(pages.size() >= 2);
        QCOMPARE(viewer.image_pixels(), area(device) * pages.size());
        if (ratio == 2)
            QVERIFY(std::abs(double(area(device)) / area(QSize(345, 230)) - 4.0) < 0.05);
    }

    // A change of ratio (the window moved to another screen) draws the pages again at the new one.
    void ratio_change_draws_again() {
        PDFViewer viewer;
        viewer.resize(900, 700);
        viewer.set_pixel_ratio(1);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.load_pdf(pdf("small.pdf", pages_of(6, 300, 200)));
        QTRY_VERIFY_WITH_TIMEOUT(viewer.page_drawn(0), WORK_WAIT_MS);
        QTRY_COMPARE_WITH_TIMEOUT(viewer.image_pixels(),
                                  area(QSize(345, 230)) * viewer.pages_with_images().size(), WORK_WAIT_MS);
        viewer.set_pixel_ratio(0);
        QTRY_COMPARE_WITH_TIMEOUT(viewer.image_pixels(),
                                  area(QSize(690, 460)) * viewer.pages_with_images().size(), WORK_WAIT_MS);
        QVERIFY(viewer.page_drawn(0));
    }

    // A page of many tiles at ratio 2: the tiles in view cover it, each holding the screen's
    // pixels of its place.
    void tiles_at_ratio_2() {
        PDFViewer viewer;
        viewer.resize(1200, 900);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        viewer.set_zoom(3.0);
        viewer.load_pdf(pdf("poster.pdf", {PageSpec{3000, 3000, 0, {}, "Manifesto"}}));
        viewer.verticalScrollBar()->setValue(4500);
        viewer.horizontalScrollBar()->setValue(4000);
        QTRY_VERIFY_WITH_TIMEOUT(viewer.page_drawn(0), WORK_WAIT_MS);
        // Far fewer than the 324 million device pixels of the whole page.
        QVERIFY2(viewer.image_pixels() <= 4 * 16 * 1024 * 1024,
                 qPrintable(QString::number(viewer.image_pixels())));

        // What is painted has the screen's detail: the grab holds the page's device pixels.
        const QImage painted = viewer.viewport()->grab().toImage();
        QCOMPARE(painted.devicePixelRatio(), 2.0);
        QCOMPARE(painted.size(), viewer.viewport()->size() * 2);
    }

    void device_areas_data() {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<double>("ratio");
        QTest::newRow("2") << QSize(2500, 1800) << 2.0;
        QTest::newRow("1.25") << QSize(2500, 1800) << 1.25;
        QTest::newRow("1.5, odd size") << QSize(2049, 1023) << 1.5;
        QTest::newRow("1.75") << QSize(3001, 2999) << 1.75;
        QTest::newRow("0.75") << QSize(2500, 1800) << 0.75;
    }
    // The device areas of a page's tiles tile its raster: no gap, no overlap, every pixel once.
    void device_areas() {
        QFETCH(QSize, image);
        QFETCH(double, ratio);
        const QSize device(int(std::lround(image.width() * ratio)) + 1,
                           int(std::lround(image.height() * ratio)));
        QRegion covered;
        qint64 pixels = 0;
        for (int y = 0; y < image.height(); y += 1024)
            for (int x = 0; x < image.width(); x += 1024) {
                const QRect tile = QRect(x, y, 1024, 1024) & QRect(QPoint(0, 0), image);
                const QRect d = view::device_area(tile, image, device, ratio);
                QVERIFY(!d.isEmpty());
                QVERIFY(!covered.intersects(d));
                covered += d;
                pixels += area(d.size());
            }
        QCOMPARE(covered, QRegion(QRect(QPoint(0, 0), device)));
        QCOMPARE(pixels, area(device));
    }

    // The page list's images are drawn at the list's ratio and shown in the same box.
    void thumbnails_data() {
        QTest::addColumn<double>("ratio");
        QTest::newRow("screen's 2") << 0.0;
        QTest::newRow("1") << 1.0;
    }
    void thumbnails() {
        QFETCH(double, ratio);
        PageList list;
        auto* thumbnails = new PageThumbnails(list);
        thumbnails->set_pixel_ratio(ratio);
        list.resize(150, 600);
        const QString path = pdf("letters.pdf", pages_of(3));
        list.set_page_count(3);
        thumbnails->show_document(path, {}, [](int) { return QRectF(0, 0, 612, 792); });
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTRY_VERIFY_WITH_TIMEOUT(thumbnails->has_image(0), WORK_WAIT_MS);
        const double fit = std::min(96 / 612.0, 96 / 792.0);
        const double shown = ratio == 0 ? 2.0 : ratio;
        QCOMPARE(thumbnails->image_size(0), engine::raster_size(QRectF(0, 0, 612, 792), fit * shown));
        // The box's 96 pixels of height, twice over at ratio 2.
        QCOMPARE(thumbnails->image_size(0).height(), int(96 * shown));
    }
};

int main(int argc, char** argv) {
    // The screen of a HiDPI laptop; set before the application reads it.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    PixelRatioTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_pixel_ratio.moc"
