// 1-bit pictures made smaller: written anew in CCITT G4 or Flate, sample for sample, never JPEG.

#include "engine/document.h"
#include "ops/shrink.h"
#include "tests/support/fixtures.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/independent_reader.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/picture_pdf.h"
#include "tests/support/tool_run.h"

#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A 4 × 3-inch scan of text at 300 dpi, 1 bit a sample, drawn 288 × 216 points (300 dpi).
constexpr int WIDTH = 1200;
constexpr int HEIGHT = 900;
const QByteArray DRAW = "q 288 0 0 216 40 40 cm /Im0 Do Q\n";

// Rows of whole bytes, 1 white and 0 black as DeviceGray reads them, thresholded from `grey`
// after a little noise, so that strokes have the rough edges of a scan.
QByteArray bits_of(const QImage& grey) {
    QRandomGenerator random(5);
    const int row = (WIDTH + 7) / 8;
    QByteArray bits(row * HEIGHT, '\0');
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            if (qGray(grey.pixel(x, y)) + int(random.bounded(161)) - 80 >= 128)
                bits[y * row + x / 8] = char(bits[y * row + x / 8] | (0x80 >> (x % 8)));
    return bits;
}

// A scanned page of text, its lines of different words.
QByteArray text_bits() {
    QImage page(WIDTH, HEIGHT, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font("Liberation Serif");
    font.setPixelSize(40);
    painter.setFont(font);
    const QString words =
        "Il presente documento riporta le condizioni generali del contratto di fornitura, le "
        "modalità di pagamento, i termini di consegna e le responsabilità delle parti";
    for (int line = 0; line < 18; ++line)
        painter.drawText(QPointF(60, 70 + line * 46), words.mid((line * 11) % 70, 60));
    painter.end();
    return bits_of(page);
}

// Vertical stripes one sample wide: a change at every sample, which G4 codes no shorter than the
// bits themselves and Flate packs to almost nothing.
QByteArray stripe_bits() {
    return QByteArray((WIDTH + 7) / 8 * HEIGHT, char(0xAA));
}

QByteArray hex_of(const QByteArray& bytes) {
    return bytes.toHex() + ">";
}

} // namespace

class ShrinkBilevelTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString shrunk(const QString& source, ops::ShrinkLevel level, const QString& password = {}) {
        const QString out = dir.filePath(QFileInfo(source).completeBaseName() + "_ridotto.pdf");
        engine::Document doc = engine::Document::open(source);
        if (!password.isEmpty() && !doc.authenticate(engine::Secret(password)))
            return {};
        ops::shrink_document(doc, source, out, level);
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Each kind at each level, read back by poppler: a 1-bit scan held raw, in hexadecimal or
    // deflated, and a stencil mask, become G4 at their own size; stripes, which G4 cannot pack,
    // become Flate. Drawn by poppler and by MuPDF, every page is as it was, sample for sample;
    // the text is as it was and the file smaller.
    void kinds_data() {
        QTest::addColumn<ops::ShrinkLevel>("level");
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("expected");
        const QByteArray grey = "/Width 1200 /Height 900 /ColorSpace /DeviceGray /BitsPerComponent 1";
        const QByteArray text = text_bits();
        const struct {
            const char* name;
            QByteArray keys;
            QByteArray stream;
            const char* expected;
        } kinds[] = {
            {"raw scan", grey, text, "1 image 1200 900 gray 1 ccitt"},
            {"hexadecimal scan", grey + " /Filter /ASCIIHexDecode", hex_of(text),
             "1 image 1200 900 gray 1 ccitt"},
            {"deflated scan", grey + " /Filter /FlateDecode", qCompress(text, 9).mid(4),
             "1 image 1200 900 gray 1 ccitt"},
            {"raw stencil mask", "/Width 1200 /Height 900 /ImageMask true /BitsPerComponent 1", text,
             "1 stencil 1200 900 - 1 ccitt"},
            {"raw stripes", grey, stripe_bits(), "1 image 1200 900 gray 1 image"},
        };
        for (const auto& kind : kinds)
            for (const auto& [level, name] :
                 {std::pair{ops::ShrinkLevel::High, "alta"}, std::pair{ops::ShrinkLevel::Medium, "media"},
                  std::pair{ops::ShrinkLevel::Low, "bassa"}})
                QTest::addRow("%s, %s", kind.name, name)
                    << level << kind.keys << kind.stream << QString(kind.expected);
    }
    void kinds() {
        QFETCH(ops::ShrinkLevel, level);
        QFETCH(QByteArray, keys);
        QFETCH(QByteArray, stream);
        QFETCH(QString, expected);
        PicturePdf pdf;
        pdf.page(DRAW, {pdf.picture(keys, stream)});
        const QString source = write_file(dir.path(), "scansione.pdf", pdf.bytes());
        const QString out = shrunk(source, level);
        QCOMPARE(picture_list(out), QStringList{expected});
        QCOMPARE(poppler_page(out, 1, 300, dir.filePath("dopo")),
                 poppler_page(source, 1, 300, dir.filePath("prima")));
        QCOMPARE(engine::Document::open(out).render_page(0, 300 / 72.0),
                 engine::Document::open(source).render_page(0, 300 / 72.0));
        QCOMPARE(poppler_text(out), poppler_text(source));
        QVERIFY(qpdf_check(out));
        QVERIFY(QFileInfo(out).size() < QFileInfo(source).size());
    }

    // A 1-bit picture whose deflated stream is cut short (MuPDF reads it with a warning, and
    // what it invents for the missing rows would become the picture) is kept byte for byte.
    void damaged_kept() {
        const QByteArray deflated = qCompress(text_bits(), 9).mid(4);
        const QByteArray stream = deflated.left(deflated.size() / 2);
        PicturePdf pdf;
        pdf.page(DRAW, {pdf.picture("/Width 1200 /Height 900 /ColorSpace /DeviceGray /BitsPerComponent 1 "
                                    "/Filter /FlateDecode",
                                    stream)});
        const QString source = write_file(dir.path(), "rovinata.pdf", pdf.bytes());
        const QString out = shrunk(source, ops::ShrinkLevel::Medium);
        QCOMPARE(picture_list(out), QStringList{"1 image 1200 900 gray 1 image"});
        const QString object = QString::fromUtf8(tool_output("pdfimages", {"-list", out}))
                                   .split('\n')
                                   .value(2)
                                   .simplified()
                                   .split(' ')
                                   .value(10);
        QCOMPARE(tool_output("qpdf", {"--show-object=" + object, "--raw-stream-data", out}), stream);
    }

    // A protected file stays protected with its password, its 1-bit scan in G4.
    void protected_input() {
        PicturePdf pdf;
        pdf.page(DRAW, {pdf.picture("/Width 1200 /Height 900 /ColorSpace /DeviceGray /BitsPerComponent 1",
                                    text_bits())});
        const QString open = write_file(dir.path(), "aperta.pdf", pdf.bytes());
        const QString locked = dir.filePath("chiusa.pdf");
        QCOMPARE(qpdf_encrypt(open, locked, "chiave", "padrone", "aes-256").exit_code, 0);
        const QString out = shrunk(locked, ops::ShrinkLevel::Low, "chiave");
        QVERIFY(requires_password(out));
        QCOMPARE(picture_list(out, "chiave"), QStringList{"1 image 1200 900 gray 1 ccitt"});
        engine::Document reduced = engine::Document::open(out);
        QVERIFY(reduced.authenticate(engine::Secret(QString("chiave"))));
        QCOMPARE(reduced.render_page(0, 300 / 72.0), engine::Document::open(open).render_page(0, 300 / 72.0));
        QCOMPARE(poppler_text(out, "chiave"), poppler_text(open));
    }
};

QTEST_MAIN(ShrinkBilevelTest)
#include "test_shrink_bilevel.moc"
