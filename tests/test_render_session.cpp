// Drawing pages on another thread: a tile holds the same pixels as the same area of the whole
// page, the whole page matches the page rendering used for printing and previews, a protected
// document opens only with its password, and a session works from a thread of its own.

#include "engine/document.h"
#include "engine/error.h"
#include "engine/render_session.h"
#include "tests/support/fixtures.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/windows_left.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

// A page with a photograph-like picture: smooth gradients and noise, so image scaling is
// exercised across tile edges, not only text and lines.
void write_photo_pdf(const QString& path) {
    QImage photo(640, 480, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28);
            photo.setPixel(x, y,
                           qRgb((x * 255 / 640 + noise) & 255, (y * 255 / 480) & 255, (x + y + noise) & 255));
        }
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(400, 300), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.drawImage(QRectF(20, 20, 360, 260), photo);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(30, 290), "Foto");
}

// The largest difference of one colour channel between two images of the same size.
int largest_difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max(
                {worst, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace

class RenderSessionTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString pdf(const QString& name, const QList<PageSpec>& pages) {
        const QString path = dir.filePath(name);
        write_pdf(path, pages);
        return path;
    }

private slots:
    void cleanup() { QVERIFY(no_windows_left()); }

    void tile_equals_area_of_whole_page_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRect>("tile");
        QTest::newRow("text, inside") << "text" << 3.0 << QRect(150, 150, 512, 512);
        QTest::newRow("text, top-left corner") << "text" << 1.15 << QRect(0, 0, 256, 300);
        QTest::newRow("text, over the bottom-right edge") << "text" << 1.45 << QRect(700, 900, 512, 512);
        QTest::newRow("rotated with crop box") << "rotated" << 2.2 << QRect(123, 77, 1500, 1100);
        QTest::newRow("photo, odd offset") << "photo" << 2.35 << QRect(97, 131, 301, 257);
        QTest::newRow("photo, small zoom") << "photo" << 0.35 << QRect(10, 10, 60, 50);
    }
    void tile_equals_area_of_whole_page() {
        QFETCH(QString, kind);
        QFETCH(double, scale);
        QFETCH(QRect, tile);
        QString path;
        if (kind == "photo") {
            path = dir.filePath("photo.pdf");
            write_photo_pdf(path);
        } else if (kind == "rotated") {
            path = pdf("rotated.pdf", {PageSpec{612, 792, 90, QRectF(36, 50, 500, 700), "Ruotata"}});
        } else {
            path = pdf("text.pdf", pages_of(2));
        }
        const QRectF bounds = engine::Document::open(path).page_bounds().at(0);
        const QSize size = engine::raster_size(bounds, scale);

        engine::RenderSession session;
        session.open(path, {});
        const QImage whole = session.render_area(0, scale, QRect(QPoint(0, 0), size));
        QCOMPARE(whole.size(), size);
        QCOMPARE(whole.format(), QImage::Format_RGB32);
        const QImage part = session.render_area(0, scale, tile);
        const QRect clipped = tile & QRect(QPoint(0, 0), size);
        QCOMPARE(part.size(), clipped.size());
        // Text and vector drawing come out identical; MuPDF scales a picture for the part it draws,
        // which may round a channel of a pixel by one level.
        QVERIFY(largest_difference(part, whole.copy(clipped)) <= (kind == "photo" ? 1 : 0));
        // Something was drawn there: a blank tile would match a blank page.
        QImage blank(clipped.size(), QImage::Format_RGB32);
        blank.fill(Qt::white);
        QVERIFY(largest_difference(whole.copy(clipped), blank) > 100);
    }

    void whole_page_matches_page_rendering_data() {
        QTest::addColumn<double>("scale");
        QTest::newRow("1.15") << 1.15;
        QTest::newRow("3.0") << 3.0;
        QTest::newRow("0.35") << 0.35;
    }
    void whole_page_matches_page_rendering() {
        QFETCH(double, scale);
        const QString path = pdf("pages.pdf", {PageSpec{612, 792}, PageSpec{842, 595, 90}});
        engine::Document doc = engine::Document::open(path);
        engine::RenderSession session;
        session.open(path, {});
        for (int page = 0; page < 2; ++page) {
            const QImage printed = doc.render_page(page, scale).convertToFormat(QImage::Format_RGB32);
            const QImage shown = session.render_area(page, scale, QRect(QPoint(0, 0), printed.size()));
            QCOMPARE(shown, printed);
        }
    }

    // A tree that lists a page twice and loops back on itself: the worker's copy numbers the pages
    // as the program's own copies do.
    void lying_tree_numbers_pages_alike() {
        const QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R >>";
        const QString path = dir.filePath("lying.pdf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf_from_objects(
            {catalog, "<< /Type /Pages /Kids [3 0 R 3 0 R 4 0 R] /Count 7 >>", blank_page(110),
             "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 2 0 R] /Count 1 >>", blank_page(150, 4)}));
        file.close();
        engine::Document doc = engine::Document::open(path);
        // The page listed twice is two pages.
        QCOMPARE(doc.page_count(), 3);
        engine::RenderSession session;
        session.open(path, {});
        for (int page = 0; page < 3; ++page) {
            const QImage printed = doc.render_page(page, 1.0).convertToFormat(QImage::Format_RGB32);
            QCOMPARE(printed.width(), page < 2 ? 110 : 150);
            QCOMPARE(session.render_area(page, 1.0, QRect(QPoint(0, 0), printed.size())), printed);
        }
    }

    void protected_document_needs_its_password() {
        engine::RenderSession locked;
        QVERIFY_THROWS_EXCEPTION(engine::PasswordRequired, locked.open(protected_pdf_path(), {}));
        engine::RenderSession wrong;
        QVERIFY_THROWS_EXCEPTION(engine::PasswordRequired,
                                 wrong.open(protected_pdf_path(), engine::Secret("sbagliata")));
        engine::RenderSession right;
        right.open(protected_pdf_path(), engine::Secret(PROTECTED_PASSWORD));
        QCOMPARE(right.render_area(1, 1.0, QRect(0, 0, 300, 200)).size(), QSize(300, 200));
    }

    void missing_page_and_file_throw() {
        engine::RenderSession session;
        QVERIFY_THROWS_EXCEPTION(engine::Error, session.render_area(0, 1.0, QRect(0, 0, 10, 10)));
        QVERIFY_THROWS_EXCEPTION(engine::Error, session.open(dir.filePath("missing.pdf"), {}));
        session.open(pdf("one.pdf", pages_of(1)), {});
        QVERIFY_THROWS_EXCEPTION(engine::Error, session.render_area(5, 1.0, QRect(0, 0, 10, 10)));
        QVERIFY(!session.render_area(0, 1.0, QRect(0, 0, 10, 10)).isNull());
    }

    void draws_on_its_own_thread_while_the_program_renders() {
        const QString path = pdf("threads.pdf", pages_of(6));
        engine::Document doc = engine::Document::open(path);
        auto session = std::make_unique<engine::RenderSession>();
        std::vector<QImage> drawn;
        std::thread worker([&] {
            session->open(path, {});
            for (int page = 0; page < 6; ++page)
                drawn.push_back(session->render_area(page, 1.5, QRect(0, 0, 918, 1188)));
            session.reset();
        });
        std::vector<QImage> printed;
        for (int page = 0; page < 6; ++page)
            printed.push_back(doc.render_page(page, 1.5).convertToFormat(QImage::Format_RGB32));
        worker.join();
        QCOMPARE(drawn.size(), printed.size());
        for (size_t i = 0; i < drawn.size(); ++i)
            QVERIFY(drawn[i] == printed[i]);
    }
};

QTEST_MAIN(RenderSessionTest)
#include "test_render_session.moc"
