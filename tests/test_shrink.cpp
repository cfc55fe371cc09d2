// Pictures made smaller: each kind at each level, read back by poppler and qpdf.

#include "engine/document.h"
#include "engine/error.h"
#include "ops/shrink.h"
#include "tests/support/fixtures.h"
#include "tests/support/independent_reader.h"
#include "tests/support/installed_cli.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/picture_pdf.h"
#include "tests/support/tool_run.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The pictures are 600 × 450 samples drawn 1.5 × 1.125 inches: 400 dpi, above every level.
constexpr int BIG_WIDTH = 600;
constexpr int BIG_HEIGHT = 450;
const QByteArray DRAW_BIG = "q 108 0 0 81 20 20 cm /Im0 Do Q\n";

QString row(int page, const QString& type, int width, int height, const QString& colour, int bits,
            const QString& encoding) {
    return QString("%1 %2 %3 %4 %5 %6 %7")
        .arg(page)
        .arg(type)
        .arg(width)
        .arg(height)
        .arg(colour)
        .arg(bits)
        .arg(encoding);
}

// The raw bytes of the stream of the picture pdfimages lists at `index`.
QByteArray raw_picture(const QString& path, int index) {
    const QStringList lines = QString::fromUtf8(tool_output("pdfimages", {"-list", path})).split('\n');
    const QString object = lines.value(2 + index).simplified().split(' ').value(10);
    return tool_output("qpdf", {"--show-object=" + object, "--raw-stream-data", path});
}

QByteArray jpeg_of(const QImage& image, int quality = 95) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return bytes;
}

QImage photo_image(int width, int height) {
    const QByteArray samples = photo_samples(width, height, 3);
    return QImage(reinterpret_cast<const uchar*>(samples.constData()), width, height, width * 3,
                  QImage::Format_RGB888)
        .copy();
}

const QByteArray SMALL_PICTURE_SAMPLES = photo_samples(100, 75, 3);

// One page per kind of picture; the last two share one picture drawn at two sizes, and the last
// also draws a picture below every level.
QByteArray kinds_pdf() {
    PicturePdf pdf;
    const QByteArray rgb = photo_samples(BIG_WIDTH, BIG_HEIGHT, 3);
    const QByteArray grey = photo_samples(BIG_WIDTH, BIG_HEIGHT, 1);
    pdf.page(DRAW_BIG, {pdf.deflated_picture(BIG_WIDTH, BIG_HEIGHT, "/DeviceRGB", 8, rgb)});
    pdf.page(DRAW_BIG, {pdf.deflated_picture(BIG_WIDTH, BIG_HEIGHT, "/DeviceGray", 8, grey)});
    pdf.page(DRAW_BIG, {pdf.deflated_picture(BIG_WIDTH, BIG_HEIGHT, "/DeviceCMYK", 8,
                                             photo_samples(BIG_WIDTH, BIG_HEIGHT, 4))});
    pdf.page(DRAW_BIG, {pdf.deflated_picture(BIG_WIDTH, BIG_HEIGHT, "/DeviceRGB", 16,
                                             photo_samples(BIG_WIDTH, BIG_HEIGHT, 3, 2))});
    const int mask = pdf.deflated_picture(BIG_WIDTH, BIG_HEIGHT, "/DeviceGray", 8, grey);
    pdf.page(DRAW_BIG, {pdf.deflated_picture(BIG_WIDTH, BIG_HEIGHT, "/DeviceRGB", 8, rgb,
                                             "/SMask " + QByteArray::number(mask) + " 0 R")});
    pdf.page(DRAW_BIG, {pdf.deflated_picture(BIG_WIDTH, BIG_HEIGHT, "/DeviceGray", 1,
                                             photo_samples(BIG_WIDTH / 8, BIG_HEIGHT, 1))});
    const int shared = pdf.deflated_picture(BIG_WIDTH, BIG_HEIGHT, "/DeviceRGB", 8, rgb);
    pdf.page("q 54 0 0 40.5 20 20 cm /Im0 Do Q\n", {shared});
    pdf.page(DRAW_BIG + "q 108 0 0 81 200 20 cm /Im1 Do Q\n",
             {shared, pdf.deflated_picture(100, 75, "/DeviceRGB", 8, SMALL_PICTURE_SAMPLES)});
    return pdf.bytes();
}

} // namespace

class ShrinkTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString kinds;

    QString path(const QString& name) const { return dir.filePath(name); }

    void shrink(const QString& source, const QString& target, ops::ShrinkLevel level,
                const QString& password = {}, const engine::WorkProgress& progress = {}) {
        engine::Document doc = engine::Document::open(source);
        if (!password.isEmpty())
            QVERIFY(doc.authenticate(engine::Secret(password)));
        ops::shrink_document(doc, source, target, level, progress);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        kinds = write_file(dir.path(), "tipi.pdf", kinds_pdf());
    }

    // Each kind at each level, as poppler reads the result: pictures above the level brought to
    // it in JPEG (grey stays grey, CMYK and 16 bits become 8-bit RGB), the mask beside its picture
    // and the 1-bit scan as they were, the shared picture at the size of its larger use, the
    // small picture byte for byte; the text as it was and the file smaller.
    void levels_data() {
        QTest::addColumn<ops::ShrinkLevel>("level");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // 1.5 × 1.125 inches at the level's resolution, rounded up.
        QTest::newRow("alta") << ops::ShrinkLevel::High << 450 << 338;
        QTest::newRow("media") << ops::ShrinkLevel::Medium << 225 << 169;
        QTest::newRow("bassa") << ops::ShrinkLevel::Low << 108 << 81;
    }
    void levels() {
        QFETCH(ops::ShrinkLevel, level);
        QFETCH(int, width);
        QFETCH(int, height);
        const QString out = path(QString("ridotto_%1.pdf").arg(QTest::currentDataTag()));
        shrink(kinds, out, level);
        QCOMPARE(picture_list(out), (QStringList{row(1, "image", width, height, "rgb", 8, "jpeg"),
                                                 row(2, "image", width, height, "gray", 8, "jpeg"),
                                                 row(3, "image", width, height, "rgb", 8, "jpeg"),
                                                 row(4, "image", width, height, "rgb", 8, "jpeg"),
                                                 row(5, "image", width, height, "rgb", 8, "jpeg"),
                                                 row(5, "smask", BIG_WIDTH, BIG_HEIGHT, "gray", 8, "image"),
                                                 row(6, "image", BIG_WIDTH, BIG_HEIGHT, "gray", 1, "image"),
                                                 row(7, "image", width, height, "rgb", 8, "jpeg"),
                                                 row(8, "image", width, height, "rgb", 8, "jpeg"),
                                                 row(8, "image", 100, 75, "rgb", 8, "image")}));
        QCOMPARE(raw_picture(out, 9), qCompress(SMALL_PICTURE_SAMPLES, 9).mid(4));
        QCOMPARE(poppler_text(out), poppler_text(kinds));
        QVERIFY(qpdf_check(out));
        QVERIFY(QFileInfo(out).size() < QFileInfo(kinds).size() / 4);
    }

    // Whatever its colour space, sample depth or decoding, a picture looks as it did: the page of the
    // reduced copy is drawn as the original was, but for the loss of the resolution.
    void looks_the_same_data() {
        QTest::addColumn<QByteArray>("colour_space");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("components");
        QTest::addColumn<QByteArray>("keys");
        QByteArray palette;
        for (int i = 0; i < 256; ++i)
            palette += QByteArray::number(i, 16).rightJustified(2, '0') +
                       QByteArray::number(255 - i, 16).rightJustified(2, '0') +
                       QByteArray::number(i / 2 + 64, 16).rightJustified(2, '0');
        QTest::newRow("rgb") << QByteArray("/DeviceRGB") << 8 << 3 << QByteArray();
        QTest::newRow("grey") << QByteArray("/DeviceGray") << 8 << 1 << QByteArray();
        QTest::newRow("grey, decoded inverted")
            << QByteArray("/DeviceGray") << 8 << 1 << QByteArray("/Decode [1 0]");
        QTest::newRow("cmyk") << QByteArray("/DeviceCMYK") << 8 << 4 << QByteArray();
        QTest::newRow("16 bits") << QByteArray("/DeviceRGB") << 16 << 3 << QByteArray();
        QTest::newRow("indexed") << "[/Indexed /DeviceRGB 255 <" + palette + ">]" << 8 << 1 << QByteArray();
        QTest::newRow("calibrated rgb")
            << QByteArray("[/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [1.8 1.8 1.8] >>]") << 8 << 3
            << QByteArray();
    }
    void looks_the_same() {
        QFETCH(QByteArray, colour_space);
        QFETCH(int, bits);
        QFETCH(int, components);
        QFETCH(QByteArray, keys);
        PicturePdf pdf;
        pdf.page(DRAW_BIG,
                 {pdf.deflated_picture(BIG_WIDTH, BIG_HEIGHT, colour_space, bits,
                                       photo_samples(BIG_WIDTH, BIG_HEIGHT, components, bits / 8), keys)});
        const QString source = write_file(dir.path(), "colori.pdf", pdf.bytes());
        const QString out = path("colori_ridotto.pdf");
        shrink(source, out, ops::ShrinkLevel::Medium);
        QCOMPARE(picture_list(out).value(0).split(' ').value(6), QString("jpeg"));
        // Drawn by MuPDF both: poppler turns CMYK and calibrated colours into RGB by other rules
        // than the colour management that wrote the new picture, in the original as well.
        const QImage before = engine::Document::open(source).render_page(0, 1.0);
        const QImage after = engine::Document::open(out).render_page(0, 1.0);
        QCOMPARE(after.size(), before.size());
        // The picture drawn at 72 dpi, where the noise averages out: a mean difference of a few
        // levels is the JPEG's; a colour decoded twice or not at all differs by tens.
        double difference = 0;
        const QRect picture(22, 300 - 20 - 81 + 2, 104, 77);
        for (int y = picture.top(); y <= picture.bottom(); ++y)
            for (int x = picture.left() * 3; x < (picture.right() + 1) * 3; ++x)
                difference += std::abs(int(before.constScanLine(y)[x]) - int(after.constScanLine(y)[x]));
        difference /= double(picture.width()) * picture.height() * 3;
        QVERIFY2(difference < 6, qPrintable(QString::number(difference)));
    }

    // A picture that cannot be read whole is kept as it was; the others on the file are still
    // made smaller, and the file opens.
    void broken_pictures_data() {
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("kept");
        const QByteArray jpeg = jpeg_of(photo_image(BIG_WIDTH, BIG_HEIGHT));
        const QByteArray size = "/Width 600 /Height 450 /BitsPerComponent 8 ";
        const QByteArray rgb = qCompress(photo_samples(BIG_WIDTH, BIG_HEIGHT, 3), 9).mid(4);
        QTest::newRow("truncated JPEG")
            << size + "/ColorSpace /DeviceRGB /Filter /DCTDecode" << jpeg.left(jpeg.size() / 2)
            << row(1, "image", 600, 450, "rgb", 8, "jpeg");
        QTest::newRow("deflated data cut short")
            << size + "/ColorSpace /DeviceRGB /Filter /FlateDecode" << rgb.left(rgb.size() / 3)
            << row(1, "image", 600, 450, "rgb", 8, "image");
        QTest::newRow("separation colour")
            << size +
                   "/ColorSpace [/Separation /Oro /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
                   "/C1 [0 0.2 1 0] /N 1 >>] /Filter /FlateDecode"
            << qCompress(photo_samples(BIG_WIDTH, BIG_HEIGHT, 1), 9).mid(4)
            << row(1, "image", 600, 450, "sep", 8, "image");
        QTest::newRow("100,000 × 100,000 declared")
            << QByteArray("/Width 100000 /Height 100000 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter "
                          "/FlateDecode")
            << qCompress(QByteArray(100000, '\x80'), 9).mid(4)
            << row(1, "image", 100000, 100000, "gray", 8, "image");
    }
    void broken_pictures() {
        QFETCH(QByteArray, keys);
        QFETCH(QByteArray, stream);
        QFETCH(QString, kept);
        PicturePdf pdf;
        pdf.page(DRAW_BIG, {pdf.picture(keys, stream)});
        pdf.page(DRAW_BIG, {pdf.deflated_picture(BIG_WIDTH, BIG_HEIGHT, "/DeviceRGB", 8,
                                                 photo_samples(BIG_WIDTH, BIG_HEIGHT, 3))});
        const QString source = write_file(dir.path(), "rotto.pdf", pdf.bytes());
        const QString out = path("rotto_ridotto.pdf");
        shrink(source, out, ops::ShrinkLevel::Medium);
        QCOMPARE(picture_list(out).join(" | "),
                 (QStringList{kept, row(2, "image", 225, 169, "rgb", 8, "jpeg")}).join(" | "));
        QCOMPARE(raw_picture(out, 0), stream);
        // qpdf decodes JPEG data too, and finds the damage that was in the source.
        QCOMPARE(qpdf_check(out), qpdf_check(source));
        QCOMPARE(engine::Document::open(out).page_count(), 2);
    }

    // A protected file comes out protected with its password, its pictures made smaller.
    void protected_input() {
        const QString open = path("aperto.pdf");
        PicturePdf pdf;
        pdf.page(DRAW_BIG, {pdf.deflated_picture(BIG_WIDTH, BIG_HEIGHT, "/DeviceGray", 8,
                                                 photo_samples(BIG_WIDTH, BIG_HEIGHT, 1))});
        write_file(dir.path(), "aperto.pdf", pdf.bytes());
        const QString locked = path("chiuso.pdf");
        QCOMPARE(qpdf_encrypt(open, locked, "chiave", "padrone", "aes-256").exit_code, 0);
        const QString out = path("chiuso_ridotto.pdf");
        shrink(locked, out, ops::ShrinkLevel::Low, "chiave");
        QVERIFY(requires_password(out));
        QCOMPARE(picture_list(out, "chiave"), QStringList{row(1, "image", 108, 81, "gray", 8, "jpeg")});
        QCOMPARE(poppler_text(out, "chiave"), poppler_text(open));
    }

    // "Annulla" while the pages are walked or the pictures made: nothing is written.
    void cancelled_data() {
        QTest::addColumn<int>("at_report");
        QTest::newRow("walking the first page") << 1;
        QTest::newRow("walking the last page") << 8;
        QTest::newRow("at the first picture") << 9;
        QTest::newRow("at the last picture") << 14;
    }
    void cancelled() {
        QFETCH(int, at_report);
        engine::CancelSwitch cancel;
        engine::WorkProgress progress;
        int reports = 0;
        progress.cancel = &cancel;
        progress.report = [&](int, int) {
            if (++reports == at_report)
                cancel.cancel();
        };
        const QString out = path("annullato.pdf");
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);
        QVERIFY_THROWS_EXCEPTION(engine::Cancelled,
                                 shrink(kinds, out, ops::ShrinkLevel::Medium, {}, progress));
        QCOMPARE(reports, at_report);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
    }

    // A file with nothing to gain comes out no bigger than it went in.
    void never_bigger() {
        PicturePdf pdf;
        pdf.page("q 108 0 0 81 20 20 cm /Im0 Do Q\n",
                 {pdf.deflated_picture(100, 75, "/DeviceRGB", 8, SMALL_PICTURE_SAMPLES)});
        const QString source = write_file(dir.path(), "piccolo.pdf", pdf.bytes());
        const QString out = path("piccolo_ridotto.pdf");
        shrink(source, out, ops::ShrinkLevel::Low);
        QVERIFY(QFileInfo(out).size() <= QFileInfo(source).size());
        QCOMPARE(picture_list(out), QStringList{row(1, "image", 100, 75, "rgb", 8, "image")});
    }

    void size_words_data() {
        QTest::addColumn<qint64>("before");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<QString>("words");
        QTest::newRow("photographs") << qint64(10'100'000) << qint64(700'000) << "Da 10,1 MB a 0,7 MB (−93%)";
        QTest::newRow("small file") << qint64(250'000) << qint64(48'400) << "Da 0,3 MB a 48 kB (−81%)";
        QTest::newRow("almost all gained")
            << qint64(3'600'000) << qint64(16'000) << "Da 3,6 MB a 16 kB (−99%)";
        QTest::newRow("nothing gained")
            << qint64(1'234'567) << qint64(1'234'567) << "Da 1,2 MB a 1,2 MB (0%)";
    }
    void size_words() {
        QFETCH(qint64, before);
        QFETCH(qint64, after);
        QFETCH(QString, words);
        QCOMPARE(ops::size_change_text(before, after), words);
    }

    // `compress --level`: the same work from the command line; a word that names no level, or a
    // file that is no PDF, writes nothing and says why in Italian.
    void command_line() {
        const QString out = path("cli_ridotto.pdf");
        CliRun run = run_cli({"compress", kinds, "--level", "bassa", "-o", out});
        QCOMPARE(run.status, 0);
        QCOMPARE(picture_list(out).first(), row(1, "image", 108, 81, "rgb", 8, "jpeg"));

        const QString unused = path("cli_non_scritto.pdf");
        run = run_cli({"compress", kinds, "--level", "minima", "-o", unused});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains("--level vuole alta|media|bassa, non \"minima\""), qPrintable(run.err));
        const QString not_pdf = write_file(dir.path(), "non_pdf.pdf", "solo testo\n");
        run = run_cli({"compress", not_pdf, "--level", "media", "-o", unused});
        QCOMPARE(run.status, 1);
        QVERIFY2(!run.err.trimmed().isEmpty(), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(unused));
    }
};

QTEST_GUILESS_MAIN(ShrinkTest)
#include "test_shrink.moc"
