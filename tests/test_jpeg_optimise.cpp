// "Comprimi" codes every JPEG again without loss: MuPDF and poppler must draw each page exactly as
// before, the JPEG must keep its markers (the Adobe one decides how its colours are turned) and
// its restart interval and stay sequential, one written with the standard tables (as the toolkit
// writes them) must come out smaller, and one that libjpeg finds damaged keeps its bytes.

#include "engine/document.h"
#include "ops/compress.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/raw_pdf.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A photograph's kind of picture: smooth gradients under a camera's grain.
QImage photo(QImage::Format format) {
    QImage image(160, 120, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            const int grain = int((seed >> 16) % 24);
            image.setPixel(x, y, qRgb(x + grain, y * 2 + grain / 2, (x + y) % 200 + grain));
        }
    return image.convertToFormat(format);
}

QByteArray data_file(const char* name) {
    QFile file(QString(ZELKORA_TEST_DATA) + "/" + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", name);
    return file.readAll();
}

// One page that shows the picture at one point a pixel. An unreferenced stream the sweep drops
// makes the compressed copy the smaller one, so it is kept whatever the picture becomes.
QByteArray picture_pdf(const QByteArray& jpeg, const QByteArray& space, QSize size) {
    const QByteArray w = QByteArray::number(size.width());
    const QByteArray h = QByteArray::number(size.height());
    const QByteArray content = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q";
    return pdf_from_objects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
             "] /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>",
         "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
         "<< /Type /XObject /Subtype /Image /Width " + w + " /Height " + h + " /ColorSpace " + space +
             " /BitsPerComponent 8 /Filter /DCTDecode /Length " + QByteArray::number(jpeg.size()) +
             " >>\nstream\n" + jpeg + "\nendstream",
         "<< /Length 50000 >>\nstream\n" + QByteArray(50'000, 'x') + "\nendstream"});
}

// The one JPEG the file stores, as its bytes.
QByteArray stored_jpeg(const QString& pdf) {
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const qsizetype start = bytes.indexOf("stream\n\xFF\xD8");
    if (start < 0)
        return {};
    const qsizetype end = bytes.indexOf("\nendstream", start + 7);
    return end < 0 ? QByteArray() : bytes.mid(start + 7, end - start - 7);
}

// A JPEG's segments before its first scan, as marker byte and payload.
QList<QPair<int, QByteArray>> segments(const QByteArray& jpeg) {
    QList<QPair<int, QByteArray>> found;
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        const int marker = uchar(jpeg[at + 1]);
        const int length = uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]);
        found.append({marker, jpeg.mid(at + 4, length - 2)});
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return found;
}

// What of the segments a lossless recoding must keep: APPn, COM and the restart interval.
QList<QPair<int, QByteArray>> kept_segments(const QByteArray& jpeg) {
    QList<QPair<int, QByteArray>> kept;
    for (const auto& segment : segments(jpeg))
        if ((segment.first >= 0xE0 && segment.first <= 0xEF) || segment.first == 0xFE ||
            segment.first == 0xDD)
            kept.append(segment);
    return kept;
}

bool progressive(const QByteArray& jpeg) {
    for (const auto& segment : segments(jpeg))
        if (segment.first == 0xC2 || segment.first == 0xCA)
            return true;
    return false;
}

} // namespace

class JpegOptimiseTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    void compress(const QString& source, const QString& out, bool pictures_as_they_are = false) {
        engine::Document doc = engine::Document::open(source);
        ops::compress_document(doc, source, out, {}, pictures_as_they_are);
    }

private slots:
    void pages_draw_as_before_data() {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<QByteArray>("space");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("standard_tables");
        const QByteArray rgb = encoded(photo(QImage::Format_RGB32), "jpeg", 85);
        QTest::newRow("RGB") << rgb << QByteArray("/DeviceRGB") << QSize(160, 120) << true;
        QTest::newRow("grey") << encoded(photo(QImage::Format_Grayscale8), "jpeg", 85)
                              << QByteArray("/DeviceGray") << QSize(160, 120) << true;
        QTest::newRow("CMYK with an Adobe marker")
            << data_file("cmyk_adobe.jpg") << QByteArray("/DeviceCMYK") << QSize(32, 32) << false;
        // Its Adobe marker says the samples were turned into YCCK: without it readers would take
        // them for CMYK.
        QTest::newRow("YCCK with an Adobe marker")
            << data_file("ycck_adobe.jpg") << QByteArray("/DeviceCMYK") << QSize(48, 48) << true;
        QTest::newRow("restart markers")
            << data_file("restart_markers.jpg") << QByteArray("/DeviceRGB") << QSize(64, 48) << true;
        // libjpeg mends a cut JPEG with a warning: readers may each mend it their own way, so its
        // bytes stay.
        QTest::newRow("truncated") << rgb.left(rgb.size() * 2 / 3) << QByteArray("/DeviceRGB")
                                   << QSize(160, 120) << false;
    }
    void pages_draw_as_before() {
        QFETCH(QByteArray, jpeg);
        QFETCH(QByteArray, space);
        QFETCH(QSize, size);
        QFETCH(bool, standard_tables);
        const QString tag = QTest::currentDataTag();
        const QString source = dir.filePath(tag + ".pdf");
        const QString out = dir.filePath(tag + " compresso.pdf");
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(picture_pdf(jpeg, space, size));
        }
        QCOMPARE(stored_jpeg(source), jpeg);
        compress(source, out);
        const QByteArray written = stored_jpeg(out);
        QVERIFY(!written.isEmpty());
        if (tag == "truncated")
            QCOMPARE(written, jpeg);
        if (standard_tables)
            QVERIFY2(written.size() < jpeg.size(),
                     qPrintable(QString("%1 → %2").arg(jpeg.size()).arg(written.size())));
        QCOMPARE(kept_segments(written), kept_segments(jpeg));
        QVERIFY(!progressive(written));
        {
            const engine::Document before = engine::Document::open(source);
            const engine::Document after = engine::Document::open(out);
            const QImage drawn = after.render_page(0, 2.0);
            QVERIFY(!drawn.isNull());
            QCOMPARE(drawn, before.render_page(0, 2.0));
        }
        const QImage drawn = poppler_page(out, 1, 144, dir.path());
        QVERIFY(!drawn.isNull());
        QCOMPARE(drawn, poppler_page(source, 1, 144, dir.path()));
    }

    // "Riduci dimensione…" has chosen its pictures' bytes itself: they are written as they are.
    void pictures_as_they_are_keep_their_jpeg() {
        const QByteArray jpeg = encoded(photo(QImage::Format_RGB32), "jpeg", 85);
        const QString source = dir.filePath("scelte.pdf");
        const QString out = dir.filePath("scelte compresso.pdf");
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(picture_pdf(jpeg, "/DeviceRGB", QSize(160, 120)));
        }
        compress(source, out, true);
        QCOMPARE(stored_jpeg(out), jpeg);
    }
};

QTEST_MAIN(JpegOptimiseTest)
#include "test_jpeg_optimise.moc"
