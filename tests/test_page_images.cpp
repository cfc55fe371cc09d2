// Pages become picture files: their names, their size at 144 dpi, what they leave alone in the
// folder, and a folder that cannot be written.

#include "engine/document.h"
#include "engine/error.h"
#include "engine/error_details.h"
#include "ops/page_images.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/fixtures.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/windows_left.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using engine::PageImageFormat;

// The tests share one temporary folder and one counter; each picture run that should succeed or
// fill the disk gets a fresh folder inside it. Expected names come from ops::page_image_names,
// which has its own test, and the folder's full listing is compared with them, so a file too many
// fails as surely as one too few.
class PageImagesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Shared by folders and source files alike, and never set back between rows, so a name built
    // from it is not used twice.
    int serial = 0;

    QString fresh_folder() {
        const QString folder = dir.filePath(QString("out_%1").arg(++serial));
        QDir().mkpath(folder);
        return folder;
    }
    // Hidden files are listed as well, so that a partial file left behind under a dotted name
    // would be noticed. The order is by name, which the expected lists follow.
    static QStringList files_in(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private slots:
    void cleanup() { QVERIFY(no_windows_left()); }

    // The names alone, for counts where three digits run out; no page is drawn.
    void names_are_numbered_from_one_data() {
        QTest::addColumn<int>("pages");
        QTest::addColumn<PageImageFormat>("format");
        QTest::addColumn<QStringList>("expected"); // first, last, and around 999 where present
        QTest::newRow("3 png") << 3 << PageImageFormat::Png
                               << QStringList{"pagina_001.png", "pagina_002.png", "pagina_003.png"};
        QTest::newRow("3 jpg") << 3 << PageImageFormat::Jpeg
                               << QStringList{"pagina_001.jpg", "pagina_002.jpg", "pagina_003.jpg"};
        QTest::newRow("999") << 999 << PageImageFormat::Png
                             << QStringList{"pagina_001.png", "pagina_010.png", "pagina_099.png",
                                            "pagina_999.png"};
        // Three digits are a minimum width, not a limit: 999 fills them, and 1000 simply grows to
        // four without widening the names before it.
        QTest::newRow("1000") << 1000 << PageImageFormat::Png
                              << QStringList{"pagina_001.png", "pagina_999.png", "pagina_1000.png"};
        QTest::newRow("1200") << 1200 << PageImageFormat::Jpeg
                              << QStringList{"pagina_001.jpg", "pagina_999.jpg", "pagina_1000.jpg",
                                             "pagina_1200.jpg"};
    }
    void names_are_numbered_from_one() {
        QFETCH(int, pages);
        QFETCH(PageImageFormat, format);
        QFETCH(QStringList, expected);
        const QStringList names = ops::page_image_names(pages, format);
        // The size comes first, since first() and last() need a list that is not empty.
        QCOMPARE(names.size(), pages);
        QCOMPARE(names.first(), expected.first());
        QCOMPARE(names.last(), expected.last());
        for (const QString& name : expected) {
            // The page number is read back from the name: "pagina_010.png" gives "010.png", then
            // "010", then 10, so the name must stand at index 9.
            const int n = name.section('_', 1).section('.', 0, 0).toInt();
            QCOMPARE(names.value(n - 1), name);
        }
        // A set drops duplicates, so a smaller size would mean two pages writing to the same file.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), pages);
    }

    void page_is_drawn_at_144_dpi_data() {
        QTest::addColumn<PageImageFormat>("format");
        QTest::addColumn<QByteArray>("reader_format");
        QTest::newRow("png") << PageImageFormat::Png << QByteArray("png");
        QTest::newRow("jpg") << PageImageFormat::Jpeg << QByteArray("jpeg");
    }
    void page_is_drawn_at_144_dpi() {
        QFETCH(PageImageFormat, format);
        QFETCH(QByteArray, reader_format);
        const QString pdf = dir.filePath(QString("a4_%1.pdf").arg(++serial));
        // Portrait, landscape, and a portrait page turned by 90 degrees, whose picture must come
        // out landscape.
        write_pdf(pdf, {PageSpec{595, 842}, PageSpec{842, 595}, PageSpec{595, 842, 90}});
        const QString folder = fresh_folder();
        ops::write_page_images(engine::Document::open(pdf), folder, format);
        const QStringList names = ops::page_image_names(3, format);
        QCOMPARE(files_in(folder), names);
        // A point is 1/72 inch, so 144 dpi gives two pixels per point: 595 by 842 becomes 1190 by
        // 1684. The turned page has its sides swapped.
        const QList<QSize> sizes = {{1190, 1684}, {1684, 1190}, {1684, 1190}};
        for (int i = 0; i < 3; ++i) {
            QImageReader reader(QDir(folder).filePath(names[i]));
            QCOMPARE(reader.format(), reader_format);
            const QImage image = reader.read();
            QCOMPARE(image.size(), sizes[i]);
            // The page's background must be painted in, not left to transparency, also in PNG,
            // which could carry it.
            QVERIFY(!image.hasAlphaChannel());
            // The page is white with dark text: the picture is the page, not an empty raster.
            QCOMPARE(QColor(image.pixel(3, 3)).lightness() > 240, true);
        }
    }

    // Earlier pictures of a longer document, and files of other names, stay as they were; the
    // pictures of this document's pages are replaced.
    void only_the_pages_pictures_are_replaced() {
        const QString pdf = dir.filePath("two.pdf");
        write_pdf(pdf, pages_of(2, 100, 50));
        const QString folder = fresh_folder();
        // Plain text cannot be decoded as a picture, so the size read further down, 200 by 100 for
        // a page of 100 by 50 points, proves that this file was replaced.
        write_file(folder, "pagina_001.png", "old first page");
        write_file(folder, "pagina_003.png", "page of a longer document");
        write_file(folder, "notes.txt", "mine");
        ops::write_page_images(engine::Document::open(pdf), folder, PageImageFormat::Png);
        QCOMPARE(files_in(folder),
                 (QStringList{"notes.txt", "pagina_001.png", "pagina_002.png", "pagina_003.png"}));
        QCOMPARE(QImage(QDir(folder).filePath("pagina_001.png")).size(), QSize(200, 100));
        QFile third(QDir(folder).filePath("pagina_003.png"));
        QVERIFY(third.open(QIODevice::ReadOnly));
        QCOMPARE(third.readAll(), QByteArray("page of a longer document"));
    }

    // A disk that fills up at the third page: the pictures this run made go again, the folder's
    // other files stay, and the reason is the system's, in Italian.
    void a_full_disk_leaves_no_pictures_data() {
        QTest::addColumn<PageImageFormat>("format");
        QTest::newRow("png") << PageImageFormat::Png;
        QTest::newRow("jpg") << PageImageFormat::Jpeg;
    }
    void a_full_disk_leaves_no_pictures() {
        QFETCH(PageImageFormat, format);
        // Squares of random greys: a picture no compression makes small.
        QByteArray noise;
        // A fixed seed draws the same noise in every run, so the picture's size does not vary from
        // run to run.
        QRandomGenerator generator(5);
        // Steps of 4 over 600 points give 150 squares a side, 22,500 in all.
        for (int y = 0; y < 600; y += 4)
            for (int x = 0; x < 600; x += 4)
                noise += QByteArray::number(generator.bounded(100) / 100.0) + " g " + QByteArray::number(x) +
                         " " + QByteArray::number(y) + " 4 4 re f\n";
        QList<PageSpec> pages = pages_of(4, 100, 50);
        // Only the third page is large. The two before it stay small, so there are finished
        // pictures to take away when the third one fails.
        pages[2] = PageSpec{600, 600};
        // The q and Q around the noise keep its fill colour from reaching the rest of the page's
        // content.
        pages[2].content_prefix = "q " + noise + "Q\n";
        const QString pdf = dir.filePath(QString("noisy_%1.pdf").arg(++serial));
        write_pdf(pdf, pages);
        const QString folder = fresh_folder();
        write_file(folder, "notes.txt", "mine");
        // Everything the test itself writes is done before the limit starts; the noisy PDF alone
        // is far larger than 8,000 bytes.
        const engine::Document doc = engine::Document::open(pdf);
        QString details;
        // Starts as a kind other than the expected one, so a run that throws nothing fails the
        // comparison below.
        engine::ErrorKind kind = engine::ErrorKind::Described;
        {
            // The limit lives only in this block, and the results are judged after it has ended.
            FileSizeLimit limit(8'000);
            if (!limit.active())
                QSKIP("the file size limit cannot be set here");
            try {
                ops::write_page_images(doc, folder, format);
            } catch (const engine::Error& failure) {
                // Both values are copied out here, because the exception is gone once the handler
                // ends.
                kind = failure.kind();
                details = error_details(failure);
            }
        }
        QCOMPARE(kind, engine::ErrorKind::DiskFull);
        QVERIFY2(details.contains("file troppo grande"), qPrintable(details));
        QVERIFY2(!details.contains("Unknown") && !details.contains("too large"), qPrintable(details));
        // Only the file put there beforehand is left: neither the two finished pictures nor a part
        // of the third may remain.
        QCOMPARE(files_in(folder), QStringList{"notes.txt"});
    }

    void unwritable_folder_is_reported_data() {
        QTest::addColumn<PageImageFormat>("format");
        QTest::newRow("png") << PageImageFormat::Png;
        QTest::newRow("jpg") << PageImageFormat::Jpeg;
    }
    void unwritable_folder_is_reported() {
        QFETCH(PageImageFormat, format);
        const QString pdf = dir.filePath("one.pdf");
        write_pdf(pdf, pages_of(1, 100, 50));
        // An ordinary file takes the folder's place, so nothing can be created under its path
        // whatever the user's rights are. A permission bit would not stop an administrator.
        const QString not_a_folder = write_file(dir.path(), QString("plain_%1").arg(++serial), "x");
        QVERIFY_THROWS_EXCEPTION(engine::Error,
                                 ops::write_page_images(engine::Document::open(pdf), not_a_folder, format));
        // A folder that does not exist is an error too; it must not be created on the way.
        QVERIFY_THROWS_EXCEPTION(
            engine::Error,
            ops::write_page_images(engine::Document::open(pdf), dir.filePath("no such folder"), format));
    }
};

QTEST_MAIN(PageImagesTest)
#include "test_page_images.moc"
