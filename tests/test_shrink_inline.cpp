// Large inline pictures made smaller as every other picture: taken out into objects of their own.

#include "engine/document.h"
#include "ops/shrink.h"
#include "tests/support/fixtures.h"
#include "tests/support/independent_reader.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/picture_pdf.h"
#include "tests/support/tool_run.h"

#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An inline picture of `keys` and `data` drawn `width` × `height` points at (20, 20), between
// two rules drawn as vector art that must stay where they are.
QByteArray drawing(const QByteArray& keys, const QByteArray& data, double width, double height) {
    return "0 0 1 RG 10 10 m 390 10 l S\nq " + QByteArray::number(width) + " 0 0 " +
           QByteArray::number(height) + " 20 20 cm BI " + keys + " ID\n" + data +
           "\nEI Q\n10 290 m 390 290 l S\n";
}

// 1 white, 0 black: lines of "words", dark blocks of random widths with rough edges, as a scan.
QByteArray grey_bits_text() {
    QRandomGenerator random(9);
    const int row = 1200 / 8;
    QByteArray bits(row * 900, char(0xFF));
    for (int top = 60; top + 30 < 900; top += 44) {
        int x = 60;
        while (x < 1120) {
            const int word = 20 + int(random.bounded(120));
            for (int y = top; y < top + 28; ++y)
                for (int i = x + int(random.bounded(3));
                     i < std::min(1140, x + word - int(random.bounded(3))); ++i)
                    bits[y * row + i / 8] = char(bits[y * row + i / 8] & ~(0x80 >> (i % 8)));
            x += word + 14 + int(random.bounded(10));
        }
    }
    return bits;
}

// pdfimages' object column for each picture: "[inline]" for one still inline.
QStringList picture_objects(const QString& path) {
    QStringList objects;
    for (const QString& line :
         QString::fromUtf8(tool_output("pdfimages", {"-list", path})).split('\n').mid(2))
        if (!line.simplified().isEmpty())
            objects << line.simplified().split(' ').value(10);
    return objects;
}

} // namespace

class ShrinkInlineTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Each kind of inline picture at "Media", as poppler reads the result: a large one, whatever
    // its abbreviations and filters, becomes a picture object brought to 150 dpi in JPEG (a 1-bit
    // one, G4 at its own size); a small one stays inline as it was. The page looks as it did,
    // but for the loss of resolution; text and vector art are as they were, the file smaller.
    void kinds_data() {
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("expected");
        const QByteArray rgb = photo_samples(300, 225, 3);
        const QByteArray grey = photo_samples(300, 225, 1);
        // 300 × 225 samples drawn 54 × 40.5 points: 400 dpi, 113 × 85 at 150.
        QTest::newRow("rgb, raw") << QByteArray("/W 300 /H 225 /CS /RGB /BPC 8") << rgb << 54.0 << 40.5
                                  << "1 image 113 85 rgb 8 jpeg";
        QTest::newRow("rgb, full names, hexadecimal")
            << QByteArray("/Width 300 /Height 225 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter "
                          "/ASCIIHexDecode")
            << rgb.toHex() + ">" << 54.0 << 40.5 << "1 image 113 85 rgb 8 jpeg";
        QTest::newRow("grey, deflated, filter array")
            << QByteArray("/W 300 /H 225 /CS /G /BPC 8 /F [/Fl]") << qCompress(grey, 9).mid(4) << 54.0 << 40.5
            << "1 image 113 85 gray 8 jpeg";
        QTest::newRow("indexed, abbreviated base")
            << QByteArray("/W 300 /H 225 /CS [/I /RGB 1 <ff000000ff00>] /BPC 8") << grey << 54.0 << 40.5
            << "1 image 113 85 rgb 8 jpeg";
        // 1200 × 900 one-bit samples drawn 288 × 216 points: 300 dpi, kept at their size.
        QTest::newRow("1-bit scan, raw") << QByteArray("/W 1200 /H 900 /CS /G /BPC 1") << grey_bits_text()
                                         << 288.0 << 216.0 << "1 image 1200 900 gray 1 ccitt";
        // 40 × 30 samples: 3,600 bytes decoded, left inline.
        QTest::newRow("small rgb") << QByteArray("/W 40 /H 30 /CS /RGB /BPC 8") << photo_samples(40, 30, 3)
                                   << 7.2 << 5.4 << "1 image 40 30 rgb 8 image";
    }
    void kinds() {
        QFETCH(QByteArray, keys);
        QFETCH(QByteArray, data);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, expected);
        PicturePdf pdf;
        pdf.page(drawing(keys, data, width, height), {});
        const QString source = write_file(dir.path(), "in_linea.pdf", pdf.bytes());
        const QString out = dir.filePath("in_linea_ridotto.pdf");
        {
            engine::Document doc = engine::Document::open(source);
            ops::shrink_document(doc, source, out, ops::ShrinkLevel::Medium);
        }
        QCOMPARE(picture_list(out), QStringList{expected});
        // Taken out into an object, or, small, left inline.
        QCOMPARE(picture_objects(out).value(0) == "[inline]", expected.contains(" 40 30 "));
        QCOMPARE(poppler_text(out), poppler_text(source));
        QVERIFY(qpdf_check(out));
        const QImage before = engine::Document::open(source).render_page(0, 1.0);
        const QImage after = engine::Document::open(out).render_page(0, 1.0);
        QCOMPARE(after.size(), before.size());
        // The rules, drawn around the picture, are where they were, sample for sample.
        for (int y : {0, 1, 2, 3, 4, 5, 6, int(before.height()) - 12, int(before.height()) - 11,
                      int(before.height()) - 10, int(before.height()) - 9, int(before.height()) - 8})
            for (int x = 0; x < before.width(); ++x)
                QCOMPARE(after.pixel(x, y), before.pixel(x, y));
        // The picture itself, brought down, is near what it was, on average.
        const QImage a = before.convertToFormat(QImage::Format_Grayscale8);
        const QImage b = after.convertToFormat(QImage::Format_Grayscale8);
        double differences = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                differences += std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
        QVERIFY2(differences / (a.width() * a.height()) < 3, qPrintable(QString::number(differences)));
        if (expected.endsWith("jpeg") || expected.endsWith("ccitt"))
            QVERIFY(QFileInfo(out).size() < QFileInfo(source).size());
    }

    // An inline picture that declares 100,000 × 100,000 samples in a few bytes is not read: the
    // page keeps its contents as they were, and the file written opens.
    void declared_too_large() {
        PicturePdf pdf;
        pdf.page(drawing("/W 100000 /H 100000 /CS /RGB /BPC 8 /F /Fl",
                         qCompress(QByteArray(1000, '\0'), 9).mid(4), 54, 40.5),
                 {});
        const QString source = write_file(dir.path(), "enorme.pdf", pdf.bytes());
        const QString out = dir.filePath("enorme_ridotto.pdf");
        {
            engine::Document doc = engine::Document::open(source);
            ops::shrink_document(doc, source, out, ops::ShrinkLevel::Medium);
        }
        QVERIFY(qpdf_check(out));
        QVERIFY(qpdf_uncompressed(out).contains("BI /W 100000 /H 100000"));
        QCOMPARE(poppler_text(out), poppler_text(source));
    }
};

QTEST_MAIN(ShrinkInlineTest)
#include "test_shrink_inline.moc"
