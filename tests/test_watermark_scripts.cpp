// The watermark in scripts that need shaping: the glyphs written are HarfBuzz's own shaping of the
// text in the face chosen, runs of right-to-left text in their visual order; poppler reads the
// text back as it was typed; and the line still starts at its baseline point, turned as asked.

#include "engine/document.h"
#include "ops/font_choice.h"
#include "ops/watermark.h"
#include "tests/support/independent_reader.h"
#include "tests/support/page_tree_pdf.h"
#include "tests/support/windows_left.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <hb.h>

#include <memory>

namespace {

// A run of the line as a reader sees it, left to right: its text and whether it reads right to left.
struct VisualRun {
    QString text;
    bool rtl = false;
};

// Runs written as "<text" (right to left) or ">text" (left to right).
QList<VisualRun> runs(const QStringList& written) {
    QList<VisualRun> out;
    for (const QString& run : written)
        out << VisualRun{run.mid(1), run.startsWith('<')};
    return out;
}

// HarfBuzz's glyphs for `visual` in face `choice`, shaped run by run, left to right.
QList<int> harfbuzz_glyphs(const FontChoice& choice, const QList<VisualRun>& visual) {
    hb_blob_t* blob = hb_blob_create_from_file(QFile::encodeName(choice.file).constData());
    hb_face_t* face = hb_face_create(blob, unsigned(choice.index));
    hb_font_t* font = hb_font_create(face);
    QList<int> glyphs;
    for (const VisualRun& run : visual) {
        hb_buffer_t* buffer = hb_buffer_create();
        const QByteArray utf8 = run.text.toUtf8();
        hb_buffer_add_utf8(buffer, utf8.constData(), int(utf8.size()), 0, int(utf8.size()));
        hb_buffer_set_direction(buffer, run.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        for (unsigned i = 0; i < count; ++i)
            glyphs << int(info[i].codepoint);
        hb_buffer_destroy(buffer);
    }
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return glyphs;
}

// The bytes of a PDF string as written: <hex> or (literal) with its escapes.
QByteArray string_bytes(const QString& written) {
    if (written.startsWith('<'))
        return QByteArray::fromHex(written.mid(1, written.size() - 2).toLatin1());
    QByteArray out;
    for (qsizetype i = 1; i + 1 < written.size(); ++i) {
        const char c = written[i].toLatin1();
        if (c != '\\') {
            out += c;
            continue;
        }
        const char e = written[++i].toLatin1();
        if (e >= '0' && e <= '7') {
            int value = 0, digits = 0;
            for (; digits < 3 && written[i].toLatin1() >= '0' && written[i].toLatin1() <= '7'; ++digits, ++i)
                value = value * 8 + (written[i].toLatin1() - '0');
            --i;
            out += char(value);
        } else {
            const QByteArray named = "n\nr\rt\tb\bf\f";
            const qsizetype at = named.indexOf(e);
            out += at >= 0 && at % 2 == 0 ? named[at + 1] : e;
        }
    }
    return out;
}

// The glyph numbers the first page's stamp shows (two bytes each), in the order its content draws
// them; qpdf writes the strings in whichever form it likes.
QList<int> written_glyphs(const QString& path) {
    static const QRegularExpression text_object(R"(/ZkF [0-9.]+ Tf(.*?)ET)",
                                                QRegularExpression::DotMatchesEverythingOption);
    const QString stamp = text_object.match(QString::fromLatin1(qpdf_uncompressed(path))).captured(1);
    static const QRegularExpression shown(R"((<[0-9a-fA-F]*>|\((?:\\.|[^\\)])*\))\s*Tj)");
    QList<int> glyphs;
    for (auto it = shown.globalMatch(stamp); it.hasNext();) {
        const QByteArray bytes = string_bytes(it.next().captured(1));
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            glyphs << (uchar(bytes[i]) << 8 | uchar(bytes[i + 1]));
    }
    return glyphs;
}

// The box of the watermark's red marks on page 1 as pdftoppm draws it at one pixel per point.
QRect red_marks(const QString& path, const QString& stem) {
    QProcess::execute("pdftoppm", {"-r", "72", "-png", "-singlefile", path, stem});
    const QImage page(stem + ".png");
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            if (qRed(p) - qGreen(p) > 30)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

} // namespace

class WatermarkScriptsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void cleanup() { QVERIFY(no_windows_left()); }
    void shaped_as_harfbuzz_shapes_data();
    void shaped_as_harfbuzz_shapes();
    void placed_and_turned_data();
    void placed_and_turned();
};

void WatermarkScriptsTest::shaped_as_harfbuzz_shapes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("visual");
    QTest::addColumn<QString>("face"); // the end of the file name the font configuration gives
    // Text drawn in visual order is read back by guessing the logical one: where a left-to-right
    // group stands inside right-to-left text, poppler keeps the group's visual order, as it does
    // for every writer that draws in visual order. There only the words are compared.
    QTest::addColumn<bool>("words_only");
    QTest::newRow("Arabic, joined right to left")
        << "مسودة سرية" << QStringList{"<مسودة سرية"} << "DejaVuSans.ttf" << false;
    QTest::newRow("Hebrew") << "טיוטה סודית" << QStringList{"<טיוטה סודית"} << "DejaVuSans.ttf" << false;
    // A right-to-left line: the number and the Latin word keep their own order inside it.
    QTest::newRow("Hebrew with digits and Latin")
        << "טיוטה 2026 PDF" << QStringList{">PDF", "< ", ">2026", "<טיוטה "} << "DejaVuSans.ttf" << true;
    QTest::newRow("Devanagari conjuncts")
        << "गोपनीय मसौदा" << QStringList{">गोपनीय मसौदा"} << "Lohit-Devanagari.ttf" << false;
    QTest::newRow("Thai marks") << "ร่างเอกสาร" << QStringList{">ร่างเอกสาร"} << "Garuda.ttf" << false;
    QTest::newRow("Chinese from a collection")
        << "水印草稿" << QStringList{">水印草稿"} << "wqy-zenhei.ttc" << false;
    QTest::newRow("an emoji") << "Nota 😀" << QStringList{">Nota 😀"} << "DejaVuSans.ttf" << false;
}

void WatermarkScriptsTest::shaped_as_harfbuzz_shapes() {
    QFETCH(QString, text);
    QFETCH(QStringList, visual);
    QFETCH(QString, face);
    QFETCH(bool, words_only);
    const FontChoice choice = ops::font_for_text(text);
    QVERIFY2(choice.file.endsWith(face), qPrintable(choice.file));

    const QString source = dir.filePath("script.pdf");
    const QString target = dir.filePath("script_out.pdf");
    write_page_tree_pdf(source, {TreePage{595, 842, 0, {}}, TreePage{842, 595, 90, {}}});
    engine::Document doc = engine::Document::open(source);
    ops::write_watermark(doc, WatermarkOptions{text, 24, 60, 0, WatermarkPosition::Centre}, target);

    const QList<int> expected = harfbuzz_glyphs(choice, runs(visual));
    QVERIFY(!expected.isEmpty());
    QCOMPARE(written_glyphs(target), expected);
    // Read back in its logical order on every page, as typed. pdftotext marks right-to-left
    // text with embedding controls, which are no characters of the text.
    static const QRegularExpression embedding("[\u202A-\u202E]");
    const QStringList pages = poppler_text(target).remove(embedding).split('\f', Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);
    for (const QString& page : pages) {
        if (!words_only) {
            QCOMPARE(page.trimmed(), text);
            continue;
        }
        QStringList read = page.split(' ', Qt::SkipEmptyParts), typed = text.split(' ');
        for (QString& word : read)
            word = word.trimmed();
        read.sort();
        typed.sort();
        QCOMPARE(read, typed);
    }
    QVERIFY(qpdf_check(target));
}

void WatermarkScriptsTest::placed_and_turned_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("angle");
    QTest::newRow("Arabic along the page") << "مسودة سرية" << 0;
    QTest::newRow("Arabic turned upwards") << "مسودة سرية" << 90;
    QTest::newRow("Devanagari along the page") << "गोपनीय मसौदा" << 0;
    QTest::newRow("Devanagari turned upwards") << "गोपनीय मसौदा" << 90;
}

void WatermarkScriptsTest::placed_and_turned() {
    QFETCH(QString, text);
    QFETCH(int, angle);
    const QString source = dir.filePath("placed.pdf");
    const QString target = dir.filePath("placed_out.pdf");
    write_page_tree_pdf(source, {TreePage{595, 842, 0, {}}});
    engine::Document doc = engine::Document::open(source);
    const int size = 40;
    ops::write_watermark(doc, WatermarkOptions{text, size, 100, angle, WatermarkPosition::Centre}, target);

    const QPointF origin = ops::watermark_baseline({595, 842}, WatermarkPosition::Centre);
    const QRect box = red_marks(target, dir.filePath("placed"));
    QVERIFY(!box.isEmpty());
    // The line begins at its baseline point and runs away from it, whatever its script's direction;
    // the baseline lies inside the letters' height (marks and descenders reach a little beyond).
    if (angle == 0) {
        QVERIFY2(qAbs(box.left() - origin.x()) < 0.25 * size, qPrintable(QString::number(box.left())));
        QVERIFY(box.width() > 2 * size);
        QVERIFY(box.top() < origin.y() && box.bottom() > origin.y() - 0.1 * size);
        QVERIFY(box.bottom() < origin.y() + 0.6 * size);
    } else {
        QVERIFY2(qAbs(box.bottom() - origin.y()) < 0.25 * size, qPrintable(QString::number(box.bottom())));
        QVERIFY(box.height() > 2 * size);
        QVERIFY(box.left() < origin.x() && box.right() > origin.x() - 0.1 * size);
        QVERIFY(box.right() < origin.x() + 0.6 * size);
    }
}

QTEST_MAIN(WatermarkScriptsTest)
#include "test_watermark_scripts.moc"
