// Pictures become a PDF: JPEGs by their own bytes, other pictures losslessly, upright and true to
// size, one page per frame of a TIFF; a bad picture stops everything before the target is touched.
// Written PDFs are read back with poppler's tools, which share no code with the engine.

#include "engine/document.h"
#include "ops/images_to_pdf.h"
#include "tests/support/fixtures.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/windows_left.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds pictures in memory, some with altered headers, converts them with ops::write_images_pdf
// and examines the resulting PDF from outside. A typical test takes its input from a data row,
// writes it under a numbered name, converts it, and then compares page sizes, extracted streams,
// raw samples or rendered colours. Conversion reports failure by throwing, which the last tests
// rely on. The temporary folder and the name counter are shared by the whole run, so outputs of
// earlier rows stay on disk beside later ones.
void put_u32(QByteArray& bytes, int at, quint32 value) {
    // Lowest byte first, as BMP headers need: 14000 is 0x36B0 and is stored as B0 36 00 00. The
    // four bytes must already exist in the array.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// `bmp` with other dimensions written into its information header, its bytes left as they were.
QByteArray bmp_claiming(QByteArray bmp, qint32 width, qint32 height) {
    // Width and height sit at offsets 18 and 22, just after the 14-byte file header and the size
    // of the information header. A negative height survives the cast as two's complement, which
    // BMP reads as rows stored top first.
    put_u32(bmp, 18, quint32(width));
    put_u32(bmp, 22, quint32(height));
    return bmp;
}

// An 8-bit run-length BMP of 16 × 16 pixels, gray palette, whose header says its runs take
// `stated_size` bytes; the runs actually there fill the picture in 32 bytes.
QByteArray run_length_bmp_claiming(quint32 stated_size) {
    // Each row takes four bytes, a run and an end-of-line mark, so 16 rows and the closing pair
    // come to 16 × 4 + 2 = 66 bytes.
    QByteArray runs;
    for (int row = 0; row < 16; ++row)
        runs += QByteArray("\x10\x80\x00\x00", 4); // 16 pixels of entry 128, end of line
    runs += QByteArray("\x00\x01", 2);             // end of picture
    // Each entry is blue, green, red and a zero byte. Equal values make it gray, and 256 entries
    // take 1024 bytes.
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        palette += QByteArray(3, char(i)) + '\0';
    // 14 bytes of file header plus 40 of information header. Fields not set below stay zero, among
    // them the resolution.
    QByteArray bmp(54, '\0');
    bmp[0] = 'B', bmp[1] = 'M';
    // The picture data begins after headers and palette: 54 + 1024 = 1078.
    const quint32 offset = quint32(bmp.size() + palette.size());
    // The file size is true, 1078 + 66 = 1144 bytes, so the run size written further down is the
    // one field that a caller can make false.
    put_u32(bmp, 2, offset + quint32(runs.size()));
    put_u32(bmp, 10, offset);
    put_u32(bmp, 14, 40);
    put_u32(bmp, 18, 16);
    put_u32(bmp, 22, 16);
    bmp[26] = 1; // planes
    bmp[28] = 8; // bits per pixel
    bmp[30] = 1; // BI_RLE8
    put_u32(bmp, 34, stated_size);
    return bmp + palette + runs;
}

} // namespace

// Tests and their data rows share one folder, which is removed together with the object.
class ImagesToPdfTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Shared by sources, PDFs and extraction folders, so a name from fresh() does not come back in
    // a later row and no test reads an earlier row's output.
    int serial = 0;

    QString path(const QString& name) const { return dir.filePath(name); }
    // Returns a path without an extension, such as out_7, and creates nothing; callers append the
    // suffix they need.
    QString fresh(const QString& stem) { return path(QString("%1_%2").arg(stem).arg(++serial)); }
    // A file that cannot be opened reads as empty, so a comparison with real contents fails
    // instead of stopping the run.
    static QByteArray read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Anything but exactly one extracted picture gives a null image, whose size then differs from
    // the expected one.
    QImage single_extracted(const QString& pdf) {
        const QStringList files = extracted_images(pdf, fresh("extract"));
        if (files.size() != 1)
            return {};
        return QImage(files.first());
    }
    // Positions are fractions of the picture, so one call suits any size: 0.25 of 32 pixels is
    // pixel 8, the middle of the first quarter. Fractions must stay below 1 to fall inside the
    // picture.
    static QColor at(const QImage& image, double fx, double fy) {
        return image.pixelColor(int(fx * image.width()), int(fy * image.height()));
    }

private slots:
    void cleanup() { QVERIFY(no_windows_left()); }

    void jpeg_goes_in_by_its_own_bytes_data() {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("gray") << encoded(quarters({40, 30}).convertToFormat(QImage::Format_Grayscale8),
                                         "jpeg")
                              << "gray"
                              << "jpg";
        QTest::newRow("rgb") << encoded(quarters({40, 30}), "jpeg") << "rgb"
                             << "jpg";
        // A progressive JPEG stores its picture in several passes. It has to be embedded untouched
        // just like a baseline one.
        QByteArray progressive;
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        QVERIFY(writer.write(quarters({40, 30})));
        QTest::newRow("progressive rgb") << progressive << "rgb"
                                         << "jpg";
        // Told by its contents, not its name.
        QTest::newRow("rgb named png") << encoded(quarters({40, 30}), "jpeg") << "rgb"
                                       << "png";
        QFile cmyk(QString(ZELKORA_TEST_DATA) + "/cmyk_adobe.jpg");
        QVERIFY(cmyk.open(QIODevice::ReadOnly));
        QTest::newRow("inverted cmyk") << cmyk.readAll() << "cmyk"
                                       << "jpeg";
    }
    void jpeg_goes_in_by_its_own_bytes() {
        QFETCH(QByteArray, jpeg);
        QFETCH(QString, colour);
        QFETCH(QString, suffix);
        const QString source = write_file(dir.path(), fresh("photo") + "." + suffix, jpeg);
        const QString pdf = fresh("out") + ".pdf";
        ops::write_images_pdf({source}, pdf);
        tool_output("qpdf", {"--check", pdf});
        const QString list = QString::fromUtf8(tool_output("pdfimages", {"-list", pdf}));
        // pdfimages prints colour space, number of components, bits and encoding in neighbouring
        // columns, for example "rgb 3 8 jpeg".
        QVERIFY2(list.contains(QRegularExpression("\\b" + colour + "\\s+\\d\\s+8\\s+jpeg\\b")),
                 qPrintable(list));
        const QStringList files = extracted_images(pdf, fresh("extract"));
        QCOMPARE(files.size(), 1);
        QVERIFY(files.first().endsWith(".jpg"));
        // Decoding and encoding again would change the bytes, so equality shows that the JPEG
        // stream was copied whole, metadata included.
        QVERIFY(read(files.first()) == jpeg);
    }

    // Stored inverted, as Adobe's software writes CMYK: both readers must show the true colours,
    // not their complements.
    void inverted_cmyk_shows_its_true_colours() {
        const QString pdf = fresh("cmyk") + ".pdf";
        ops::write_images_pdf({QString(ZELKORA_TEST_DATA) + "/cmyk_adobe.jpg"}, pdf);
        const QImage by_poppler = poppler_page(pdf, 1, 96, fresh("render"));
        // The scale is pixels per point. At 96 / 72 the 24-point page comes out 32 pixels wide, as
        // poppler draws it at 96 dpi.
        const QImage by_engine = engine::Document::open(pdf).render_page(0, 96.0 / 72.0);
        for (const QImage& page : {by_poppler, by_engine}) {
            QCOMPARE(page.size(), QSize(32, 32));
            // Top left, top right, bottom left, bottom right: the order has to match
            // QUARTER_COLOURS, because the check below compares by index.
            const QList<QColor> seen = {at(page, 0.25, 0.25), at(page, 0.75, 0.25), at(page, 0.25, 0.75),
                                        at(page, 0.75, 0.75)};
            // Readers manage CMYK colour (pure green prints as #00a650, blue as #2e3191), so each
            // quarter must only be nearer its own colour than any other quarter's or any
            // complement, which an inverted reading would give.
            QList<QColor> candidates = QUARTER_COLOURS;
            // The true colours keep indexes 0 to 3 and their complements follow at 4 to 7, so an
            // inverted reading lands on a high index.
            for (const QColor& c : QUARTER_COLOURS)
                candidates.append(QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()));
            // Adds up the differences of the three channels. The printed green #00a650 is 0 + 89 +
            // 80 = 169 from pure green, but 255 + 166 + 175 = 596 from its complement, magenta.
            auto distance = [](QColor a, QColor b) {
                return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                       std::abs(a.blue() - b.blue());
            };
            for (int i = 0; i < 4; ++i) {
                const auto nearest =
                    std::min_element(candidates.begin(), candidates.end(), [&](QColor a, QColor b) {
                        return distance(seen[i], a) < distance(seen[i], b);
                    });
                // The position of the nearest candidate must be the quarter's own number. On a tie
                // min_element keeps the first, so a true colour wins over a complement.
                QVERIFY2(nearest - candidates.begin() == i, qPrintable(seen[i].name()));
            }
        }
    }

    // The picture is stored as taken and turned by the page's placement; the toolkit's own reading
    // of the orientation mark says what upright is.
    void orientation_mark_is_honoured_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSizeF>("page");
        const QSizeF landscape(45, 30), portrait(30, 45); // 60 × 40 pixels at 96 dpi
        // Marks 1 to 4 leave width and height as they are, while 5 to 8 include a quarter turn and
        // swap them.
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("exif %d", o) << o << (o <= 4 ? landscape : portrait);
    }
    void orientation_mark_is_honoured() {
        QFETCH(int, orientation);
        QFETCH(QSizeF, page);
        const QByteArray jpeg = with_exif_orientation(encoded(quarters({60, 40}), "jpeg"), orientation);
        const QString source = write_file(dir.path(), fresh("turned") + ".jpg", jpeg);
        QImageReader reader(source);
        // Without this the reader returns the pixels as stored and ignores the mark, and there
        // would be no upright picture to compare with.
        reader.setAutoTransform(true);
        const QImage upright = reader.read();
        // Checks the fixture itself: if the mark were not recognised, the comparisons below would
        // say nothing about turning.
        QCOMPARE(upright.size(), (orientation <= 4 ? QSize(60, 40) : QSize(40, 60)));

        const QString pdf = fresh("turned") + ".pdf";
        ops::write_images_pdf({source}, pdf);
        QCOMPARE(poppler_page_sizes(pdf), QList<QSizeF>{page});
        // The stream must still be the original JPEG, so the turn can come only from the page.
        // value(0) yields an empty name when nothing was extracted, and the comparison then fails
        // without an invalid index.
        QVERIFY(read(extracted_images(pdf, fresh("extract")).value(0)) == jpeg);
        const QImage drawn = poppler_page(pdf, 1, 96, fresh("render"));
        QCOMPARE(drawn.size(), upright.size());
        // Mirrored and turned variants can share a page size, so the colours at the middle of the
        // four quarters are what tells them apart.
        for (double fy : {0.25, 0.75})
            for (double fx : {0.25, 0.75})
                QVERIFY2(near(at(drawn, fx, fy), at(upright, fx, fy)),
                         qPrintable(QString("at %1,%2").arg(fx).arg(fy)));
    }

    void other_pictures_go_in_losslessly_data() {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QByteArray>("format");
        // An odd width exposes mistakes in row padding: 37 pixels of three bytes take 111 bytes,
        // which a BMP pads to 112.
        QImage noisy(37, 23, QImage::Format_RGB32);
        for (int y = 0; y < noisy.height(); ++y)
            for (int x = 0; x < noisy.width(); ++x)
                noisy.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * y * 7) & 255, (x ^ y) * 5 & 255));
        // In an indexed image setPixel stores a palette index, here 0, 1 or 2, and the palette
        // supplies the colour.
        QImage palette(30, 20, QImage::Format_Indexed8);
        palette.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 0), qRgb(0, 255, 128)});
        for (int y = 0; y < palette.height(); ++y)
            for (int x = 0; x < palette.width(); ++x)
                palette.setPixel(x, y, uint((x + y) % 3));
        QImage gray(31, 17, QImage::Format_Grayscale8);
        // Values rise by 8 per column and 1 per row. Only the last pixel goes past a byte: 30 × 8
        // + 16 = 256 wraps to 0.
        for (int y = 0; y < gray.height(); ++y)
            for (int x = 0; x < gray.width(); ++x)
                gray.scanLine(y)[x] = uchar(x * 8 + y);
        QTest::newRow("rgb png") << noisy << QByteArray("png");
        QTest::newRow("palette png") << palette << QByteArray("png");
        QTest::newRow("gray png") << gray << QByteArray("png");
        QTest::newRow("rgb bmp") << noisy << QByteArray("bmp");
        QTest::newRow("rgb tiff") << noisy << QByteArray("tiff");
    }
    void other_pictures_go_in_losslessly() {
        QFETCH(QImage, picture);
        QFETCH(QByteArray, format);
        const QString source =
            write_file(dir.path(), fresh("picture") + "." + format, encoded(picture, format));
        // The reference is read back from the written file, so a change made by the encoder is not
        // blamed on the conversion. Both sides are brought to one pixel format, since palette and
        // gray pictures may be extracted in another.
        const QImage expected = QImage(source).convertToFormat(QImage::Format_RGB32);
        const QString pdf = fresh("lossless") + ".pdf";
        ops::write_images_pdf({source}, pdf);
        tool_output("qpdf", {"--check", pdf});
        // A JPEG stream here would mean a lossy step, even where the damage was too small to
        // notice.
        QVERIFY(!QString::fromUtf8(tool_output("pdfimages", {"-list", pdf})).contains("jpeg"));
        const QImage stored = single_extracted(pdf).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(stored.size(), expected.size());
        QVERIFY(stored == expected);
    }

    // 16 bits per channel stay 16: the raw samples of the stream, read by qpdf, are the
    // picture's own values, big-endian.
    void sixteen_bit_pictures_keep_every_bit_data() {
        QTest::addColumn<bool>("gray");
        QTest::newRow("rgb") << false;
        QTest::newRow("gray") << true;
    }
    void sixteen_bit_pictures_keep_every_bit() {
        QFETCH(bool, gray);
        const QSize size(9, 5);
        // Both formats hold 16 bits per channel. The fourth channel of RGBX64 is unused, so no
        // transparency comes into play.
        QImage deep(size, gray ? QImage::Format_Grayscale16 : QImage::Format_RGBX64);
        QByteArray samples;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                // High and low bytes differ in most samples, so a lost low byte or a swapped pair
                // shows up: the first red value 0x1234 must be stored as 12 34. Products too large
                // for 16 bits wrap, which does no harm to a test pattern.
                const quint16 r = quint16(0x1234 + x * 0x0101 + y), g = quint16(0xfedc - x * 3),
                              b = quint16(x * y * 0x0f0f);
                if (gray) {
                    // The image keeps its samples in the machine's byte order, while the expected
                    // bytes are appended high byte first, the order PDF prescribes.
                    reinterpret_cast<quint16*>(deep.scanLine(y))[x] = r;
                } else {
                    // The colour is built from 16-bit parts; the constructor taking plain integers
                    // accepts only 0 to 255.
                    deep.setPixelColor(x, y, QColor(QRgba64::fromRgba64(r, g, b, 0xffff)));
                }
                for (quint16 v : gray ? QList<quint16>{r} : QList<quint16>{r, g, b})
                    samples += char(v >> 8), samples += char(v & 0xff);
            }
        }
        const QString source = write_file(dir.path(), fresh("deep") + ".png", encoded(deep, "png"));
        // The toolkit must read the file back at full depth, otherwise the input would already be
        // reduced before the conversion began.
        QCOMPARE(QImage(source).format(), deep.format());
        const QString pdf = fresh("deep") + ".pdf";
        ops::write_images_pdf({source}, pdf);
        const QString list = QString::fromUtf8(tool_output("pdfimages", {"-list", pdf}));
        // One component for gray or three for rgb, each of 16 bits. A conversion down to 8 bits
        // would fail here before the samples are compared.
        QVERIFY2(list.contains(QRegularExpression(gray ? "\\bgray\\s+1\\s+16\\b" : "\\brgb\\s+3\\s+16\\b")),
                 qPrintable(list));
        QVERIFY(picture_samples(pdf) == samples);
    }

    void transparency_is_laid_on_white_data() {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("8 bits") << QImage::Format_ARGB32;
        QTest::newRow("16 bits") << QImage::Format_RGBA64;
    }
    void transparency_is_laid_on_white() {
        QFETCH(QImage::Format, format);
        QImage picture(3, 1, format);
        picture.setPixelColor(0, 0, QColor(255, 0, 0, 255));
        // Alpha 128 over white leaves 127 / 255 of the white: red and green become 127, and blue
        // stays 255.
        picture.setPixelColor(1, 0, QColor(0, 0, 255, 128));
        picture.setPixelColor(2, 0, QColor(0, 0, 0, 0));
        const QString source = write_file(dir.path(), fresh("alpha") + ".png", encoded(picture, "png"));
        const QString pdf = fresh("alpha") + ".pdf";
        ops::write_images_pdf({source}, pdf);
        const QString list = QString::fromUtf8(tool_output("pdfimages", {"-list", pdf}));
        // A separate transparency mask would be listed as smask. The blend has to be part of the
        // picture, and the depth of the source is kept.
        QVERIFY2(!list.contains("smask") && list.contains(format == QImage::Format_RGBA64 ? " 16 " : "  8 "),
                 qPrintable(list));
        // Red stays red, half blue turns light blue, nothing turns white; 16-bit samples are read
        // by their high byte.
        const QList<int> expected = {255, 0, 0, 127, 127, 255, 255, 255, 255};
        const QByteArray samples = picture_samples(pdf);
        // With 16 bits the high byte of sample i is at 2 × i, and the nine samples take 18 bytes
        // instead of 9.
        const int step = format == QImage::Format_RGBA64 ? 2 : 1;
        QCOMPARE(samples.size(), expected.size() * step);
        // A difference of one level is allowed, because blending may round either way.
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(std::abs(uchar(samples[i * step]) - expected[i]) <= 1, qPrintable(QString::number(i)));
    }

    void every_frame_of_a_tiff_is_a_page() {
        const QString pdf = fresh("frames") + ".pdf";
        ops::write_images_pdf({QString(ZELKORA_TEST_DATA) + "/three_frames.tif"}, pdf);
        // The frames differ in size, so a dropped, repeated or reordered frame changes this list.
        QCOMPARE(poppler_page_sizes(pdf), (QList<QSizeF>{{24, 12}, {12, 24}, {18, 18}}));
        const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue};
        // Pages are numbered from 1 for poppler while the list starts at 0. The centre colour ties
        // each page to its own frame.
        for (int page = 1; page <= 3; ++page)
            QVERIFY(near(at(poppler_page(pdf, page, 96, fresh("render")), 0.5, 0.5), colours[page - 1], 2));
    }

    void page_takes_the_pictures_size_at_its_resolution_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QSizeF>("page");
        // Qt keeps resolution in whole dots per metre: 300 / 0.0254 = 11811.02 is rounded to
        // 11811. That moves an A4 page by less than 0.002 points, well within the tolerance of
        // 0.01 used below.
        auto at_dpi = [](QImage image, int dpi) {
            image.setDotsPerMeterX(qRound(dpi / 0.0254));
            image.setDotsPerMeterY(qRound(dpi / 0.0254));
            return image;
        };
        const QImage a4_scan(2480, 3508, QImage::Format_Grayscale8);
        QImage white = a4_scan;
        white.fill(255);
        // 2480 pixels at 300 dpi are 2480 × 72 / 300 = 595.2 points.
        QTest::newRow("300 dpi A4 scan")
            << encoded(at_dpi(white, 300), "png") << "png" << QSizeF(595.2, 841.92);
        QTest::newRow("png at 72 dpi")
            << encoded(at_dpi(quarters({144, 72}), 72), "png") << "png" << QSizeF(144, 72);
        // The picture is first given 300 dpi and then loses the pHYs chunk that records it. What
        // remains is the default of 96 dpi: 192 × 72 / 96 = 144 points, where 300 dpi would have
        // given 46.08.
        QTest::newRow("png stating none")
            << without_png_chunk(encoded(at_dpi(quarters({192, 96}), 300), "png"), "pHYs") << "png"
            << QSizeF(144, 72);
        QTest::newRow("jpeg at 300 dpi")
            << encoded(at_dpi(quarters({600, 300}), 300), "jpeg") << "jpg" << QSizeF(144, 72);
        QByteArray aspect_only = encoded(at_dpi(quarters({192, 96}), 300), "jpeg");
        // The identifier starts after two markers of two bytes and a two-byte length. Confirming
        // it makes offset 13 certain to be the density unit: five bytes of name and two of version
        // come in between.
        QCOMPARE(aspect_only.mid(6, 5), QByteArray("JFIF\0", 5));
        aspect_only[13] = 0; // density unit 0: the densities give only the pixels' aspect
        QTest::newRow("jpeg stating none") << aspect_only << "jpg" << QSizeF(144, 72);
    }
    void page_takes_the_pictures_size_at_its_resolution() {
        QFETCH(QByteArray, file);
        QFETCH(QString, suffix);
        QFETCH(QSizeF, page);
        const QString pdf = fresh("sized") + ".pdf";
        ops::write_images_pdf({write_file(dir.path(), fresh("sized") + "." + suffix, file)}, pdf);
        const QList<QSizeF> sizes = poppler_page_sizes(pdf);
        QCOMPARE(sizes.size(), 1);
        QVERIFY2(std::abs(sizes[0].width() - page.width()) < 0.01 &&
                     std::abs(sizes[0].height() - page.height()) < 0.01,
                 qPrintable(QString("%1 x %2").arg(sizes[0].width()).arg(sizes[0].height())));
    }

    void pages_follow_the_order_given() {
        const QString a = write_file(dir.path(), "a.png", encoded(quarters({96, 96}), "png"));
        const QString b = write_file(dir.path(), "b.jpg", encoded(quarters({192, 96}), "jpeg"));
        const QString c = write_file(dir.path(), "c.bmp", encoded(quarters({96, 192}), "bmp"));
        const QString pdf = fresh("order") + ".pdf";
        // The three shapes differ, so the sizes alone prove that the pages keep the caller's order
        // and are not sorted by name.
        ops::write_images_pdf({b, a, c}, pdf);
        QCOMPARE(poppler_page_sizes(pdf), (QList<QSizeF>{{144, 72}, {72, 72}, {72, 144}}));
    }

    // Each bad picture stops the conversion before the target is created or touched, names the
    // file, and leaves nothing behind in the target's folder.
    void bad_picture_leaves_the_target_alone_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // A busy pattern compresses badly, which makes the JPEG long enough for a cut at two
        // thirds to fall within its picture data and not in its headers.
        QImage noisy(256, 256, QImage::Format_RGB32);
        for (int y = 0; y < noisy.height(); ++y)
            for (int x = 0; x < noisy.width(); ++x)
                noisy.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * y * 7) & 255, (x ^ y) * 5 & 255));
        const QByteArray jpeg = encoded(noisy, "jpeg");
        QByteArray huge_jpeg = encoded(quarters({16, 16}), "jpeg");
        // FF C0 opens the frame header of a baseline JPEG. Two bytes of length and one of
        // precision follow, so height is at +5 and width at +7, high byte first: 30000 is 75 30.
        const qsizetype sof = huge_jpeg.indexOf("\xff\xc0");
        // A failed search gives -1, and the writes below would then damage unrelated bytes at the
        // start of the file.
        QVERIFY(sof > 0);
        huge_jpeg[sof + 5] = char(30000 >> 8), huge_jpeg[sof + 6] = char(30000 & 0xff);
        huge_jpeg[sof + 7] = char(30000 >> 8), huge_jpeg[sof + 8] = char(30000 & 0xff);
        QTest::newRow("text named png")
            << "note.png" << QByteArray("solo testo, non un'immagine\n") << "non è un'immagine";
        QTest::newRow("zero bytes") << "empty.png" << QByteArray() << "vuoto";
        QTest::newRow("truncated jpeg") << "cut.jpg" << jpeg.left(jpeg.size() * 2 / 3) << "incompleto";
        // The stem "incomplet" matches the Italian word in either gender, so the row does not
        // depend on the exact sentence.
        QTest::newRow("truncated png")
            << "cut.png" << encoded(quarters({64, 64}), "png").left(200) << "incomplet";
        QTest::newRow("30000 x 30000 png") << "huge.png" << png_claiming({30000, 30000}) << "troppo grande";
        // A BMP's rows are stored as they are: one of 1 KB cannot hold 14,000 × 7,000 pixels.
        QTest::newRow("bmp claiming 14000 x 7000")
            << "lying.bmp" << bmp_claiming(encoded(quarters({16, 16}), "bmp"), 14000, 7000) << "incomplet";
        // The sign only tells the direction of the rows. The data needed is that of 7000 rows, so
        // this must be refused like the row above.
        QTest::newRow("bmp claiming 14000 x 7000, top down")
            << "lying.bmp" << bmp_claiming(encoded(quarters({16, 16}), "bmp"), 14000, -7000) << "incomplet";
        QTest::newRow("bmp cut short")
            << "cut.bmp" << encoded(quarters({64, 64}), "bmp").chopped(100) << "incomplet";
        // The header promises 1,048,576 bytes of runs and 66 follow.
        QTest::newRow("run-length bmp claiming more bytes than it has")
            << "runs.bmp" << run_length_bmp_claiming(1 << 20) << "incomplet";
        QTest::newRow("30000 x 30000 jpeg") << "huge.jpg" << huge_jpeg << "troppo grande";
    }
    void bad_picture_leaves_the_target_alone() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // The target gets a folder of its own, where any extra file can only come from the
        // conversion.
        const QString out = fresh("out");
        QVERIFY(QDir().mkpath(out));
        const QString good =
            write_file(dir.path(), fresh("good") + ".png", encoded(quarters({32, 32}), "png"));
        // The number goes in front of the row's name, which keeps the two rows using lying.bmp
        // apart and the suffix intact.
        const QString bad = write_file(dir.path(), QFileInfo(fresh("bad")).fileName() + "_" + name, bytes);
        const QString target = write_file(out, "result.pdf", "earlier contents");
        try {
            // The bad picture stands between good ones, so it must be noticed after a first
            // success and before the existing target is replaced.
            ops::write_images_pdf({good, bad, good}, target);
            QFAIL("a bad picture was accepted");
        } catch (const std::exception& e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.contains(QFileInfo(bad).fileName()) && message.contains(reason),
                     qPrintable(message));
        }
        QCOMPARE(read(target), QByteArray("earlier contents"));
        // Hidden files count as well: a partly written temporary file beside the target would fail
        // this.
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"result.pdf"});
    }

    // What the size check must let through: run-length pictures far smaller than their pixels.
    void truthful_run_length_bmp_is_converted() {
        // 66 is the true length of the runs. The picture has 256 pixels, so a check that expected
        // a byte for each would wrongly refuse it.
        const QString bmp = write_file(dir.path(), "runs_true.bmp", run_length_bmp_claiming(66));
        const QString pdf = path("runs_true.pdf");
        ops::write_images_pdf({bmp}, pdf);
        // The header states no resolution, so 16 pixels at 96 dpi give 16 × 72 / 96 = 12 points.
        QCOMPARE(poppler_page_sizes(pdf), (QList<QSizeF>{{12, 12}}));
    }

    void missing_picture_or_unwritable_target_is_reported() {
        const QString good =
            write_file(dir.path(), fresh("good") + ".png", encoded(quarters({32, 32}), "png"));
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 ops::write_images_pdf({path("no such picture.png")}, fresh("x") + ".pdf"));
        // A plain file stands where the target's folder should be, so the PDF cannot be created
        // there under any account.
        const QString not_a_folder = write_file(dir.path(), fresh("plain file"), "x");
        QVERIFY_THROWS_EXCEPTION(std::exception, ops::write_images_pdf({good}, not_a_folder + "/out.pdf"));
        // An empty list is refused with an exception too, as there would be no page to write.
        QVERIFY_THROWS_EXCEPTION(std::exception, ops::write_images_pdf({}, fresh("x") + ".pdf"));
    }
};

QTEST_MAIN(ImagesToPdfTest)
#include "test_images_to_pdf.moc"
