// "Comprimi" packs objects into object streams under new numbers and deflates streams again at
// the best level: the file it writes must read back in other readers exactly as the source did
// (pages, text, links, drawing), keep the bytes of streams it cannot inflate whole, keep the
// predictor of a picture it deflates again and give one to a picture stored without, and leave
// page text that MuPDF's clean form would lengthen as it was.

#include "engine/document.h"
#include "ops/compress.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/independent_reader.h"
#include "tests/support/qpdf_json.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/tool_run.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The zlib stream of `data` at a low level, so that deflating it again at the best one pays.
QByteArray zlib(const QByteArray& data) {
    return qCompress(data, 1).mid(4);
}

QByteArray stream(const QByteArray& keys, const QByteArray& data) {
    return "<< " + keys + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// A 40×20 RGB picture in rows under the PNG "up" predictor, as PNG-born pictures are stored.
QByteArray predicted_picture() {
    QByteArray rows;
    QByteArray previous(40 * 3, '\0');
    for (int y = 0; y < 20; ++y) {
        QByteArray row;
        for (int x = 0; x < 40; ++x)
            row += QByteArray(1, char(x * 6)) + char(y * 12) + char((x + y) % 2 ? 255 : 0);
        rows += char(2);
        for (int i = 0; i < row.size(); ++i)
            rows += char(row[i] - previous[i]);
        previous = row;
    }
    return zlib(rows);
}

// A 64×32 RGB gradient deflated without a predictor, as many writers store pictures: under a PNG
// predictor its rows deflate to much less.
QByteArray gradient_picture() {
    QByteArray samples;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            samples += QByteArray(1, char(x * 4)) + char(y * 8) + char(x + y);
    return zlib(samples);
}

// Streams kept exactly as they are, since what they hold cannot be known whole: deflated bytes
// with more after their end, and deflated bytes that stop early.
const QByteArray TRAILING = zlib("0 0 1 rg 5 5 10 10 re f") + "ZELKORA-TAIL";
const QByteArray CUT = zlib(QByteArray::number(Q_UINT64_C(0x9E3779B97F4A7C15), 2).repeated(40)).left(40);

// `pages` pages (more than one object stream holds), each with a line of text in Italian
// (letters outside ASCII, which MuPDF's clean form writes as hexadecimal strings), the shared
// picture, and a link to another page; page 1 also names an object the file does not hold. The
// catalogue keeps the odd streams, and `deep` levels of nested arrays when asked.
QByteArray document(int pages, int deep) {
    QList<QByteArray> objects{{}, {}, {}, {}, {}, {}};
    QByteArray nested = "0";
    for (int i = 0; i < deep; ++i)
        nested = "[" + nested + "]";
    objects[2] = stream("/Type /XObject /Subtype /Image /Width 40 /Height 20 /ColorSpace /DeviceRGB "
                        "/BitsPerComponent 8 /Filter /FlateDecode "
                        "/DecodeParms << /Predictor 15 /Colors 3 /Columns 40 /BitsPerComponent 8 >>",
                        predicted_picture());
    objects[3] = stream("/Filter /FlateDecode", TRAILING);
    objects[4] = stream("/Filter /FlateDecode", CUT);
    objects[5] = stream("/Type /XObject /Subtype /Image /Width 64 /Height 32 /ColorSpace /DeviceRGB "
                        "/BitsPerComponent 8 /Filter /FlateDecode",
                        gradient_picture());
    QByteArray kids;
    const int first = int(objects.size()) + 1;
    for (int i = 0; i < pages; ++i) {
        const int page = first + 3 * i;
        kids += QByteArray::number(page) + " 0 R ";
        const int target = first + 3 * ((i * 7 + 3) % pages);
        const QByteArray text = "BT /F1 12 Tf 20 60 Td (Pagina " + QByteArray::number(i + 1) +
                                ": qualit\xE0 e propriet\xE0, pi\xF9 ci\xF2) Tj ET\n"
                                "q 40 0 0 20 20 10 cm /Im0 Do Q q 64 0 0 32 100 10 cm /Im1 Do Q\n";
        objects.append(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents " + QByteArray::number(page + 1) +
            " 0 R /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
            "/Encoding /WinAnsiEncoding >> >> /XObject << /Im0 3 0 R /Im1 6 0 R >> >> /Annots [" +
            QByteArray::number(page + 2) + " 0 R]" + (i == 0 ? " /ZMissing 9999 0 R" : "") + " >>");
        objects.append(stream("/Filter /FlateDecode", zlib(text)));
        objects.append("<< /Type /Annot /Subtype /Link /Rect [200 10 290 30] /Border [0 0 0] /Dest [" +
                       QByteArray::number(target) + " 0 R /XYZ 0 100 0] >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    objects[0] = "<< /Type /Catalog /Pages 2 0 R /ZOdd [4 0 R 5 0 R] /ZDeep " + nested + " >>";
    // Something the sweep drops, so the compressed copy is the smaller one and is kept.
    objects.append(stream("", QByteArray(50'000, 'x')));
    return pdf_from_objects(objects);
}

} // namespace

class PackedCompressTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void reads_back_as_the_source_data() {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("deep");
        QTest::newRow("one page") << 1 << 0;
        QTest::newRow("pages over several object streams") << 450 << 0;
        QTest::newRow("objects nested too deep to renumber") << 30 << 100;
    }
    void reads_back_as_the_source() {
        QFETCH(int, pages);
        QFETCH(int, deep);
        const QString tag = QTest::currentDataTag();
        const QString source = dir.filePath(tag + ".pdf");
        const QString out = dir.filePath(tag + " compressed.pdf");
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(document(pages, deep));
        }
        {
            engine::Document doc = engine::Document::open(source);
            ops::compress_document(doc, source, out);
        }
        QVERIFY(qpdf_check(out));
        QVERIFY(QFileInfo(out).size() < QFileInfo(source).size());
        QCOMPARE(poppler_rotations(out).size(), pages);
        QCOMPARE(poppler_text(out), poppler_text(source));
        // Objects in object streams, indexed by a cross-reference stream.
        const QByteArray xref = tool_output("qpdf", {"--show-xref", out});
        QVERIFY(xref.contains("compressed; stream ="));
        const QpdfJson before(source);
        const QpdfJson after(out);
        QCOMPARE(after.pages().size(), pages);
        for (int i = 0; i < pages; ++i)
            QCOMPARE(after.annotations(i), before.annotations(i));
        for (int page : {1, pages}) {
            const QImage drawn = poppler_page(out, page, 72, dir.path());
            QVERIFY(!drawn.isNull());
            QCOMPARE(drawn, poppler_page(source, page, 72, dir.path()));
        }
        // The picture was deflated again with its predictor kept, the odd streams kept byte for byte.
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        // The gradient is stored under a predictor now, of its own choosing.
        QCOMPARE(bytes.count("/Predictor 15"), 2);
        QVERIFY(bytes.contains("/Colors 3/BitsPerComponent 8/Columns 64"));
        QVERIFY(!bytes.contains(gradient_picture()));
        QVERIFY(!bytes.contains(predicted_picture()));
        QVERIFY(bytes.contains(TRAILING));
        QVERIFY(bytes.contains(CUT));
        // The page's own literal string, which the clean form would write as a longer hexadecimal one.
        QVERIFY(qpdf_uncompressed(out).contains("(Pagina 1: qualit\xE0 e propriet\xE0, pi\xF9 ci\xF2) Tj"));
    }

    // An object whose whole value is a reference to another is written on its own: in an object
    // stream MuPDF would read it back as a number.
    void an_object_that_is_a_reference_stands_alone() {
        const QString source = dir.filePath("riferimento.pdf");
        const QString out = dir.filePath("riferimento compresso.pdf");
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pdf_from_objects({"<< /Type /Catalog /Pages 2 0 R /ZRef 4 0 R >>",
                                         "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", blank_page(300),
                                         "5 0 R", "(ZELKORA-TARGET)", stream("", QByteArray(50'000, 'x'))}));
        }
        {
            engine::Document doc = engine::Document::open(source);
            ops::compress_document(doc, source, out);
        }
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString bytes = QString::fromLatin1(written.readAll());
        const QRegularExpressionMatch alone =
            QRegularExpression("\\n(\\d+) 0 obj\\n(\\d+) 0 R\\nendobj\\n").match(bytes);
        QVERIFY(alone.hasMatch());
        // It leads to the string.
        const ToolRun target = run_tool("qpdf", {"--show-object=" + alone.captured(2), out});
        QCOMPARE(target.standard_output.trimmed(), QByteArray("(ZELKORA-TARGET)"));
        QCOMPARE(poppler_rotations(out).size(), 1);
    }
};

QTEST_MAIN(PackedCompressTest)
#include "test_packed_compress.moc"
