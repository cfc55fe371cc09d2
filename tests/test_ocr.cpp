// Scanned pages read into an invisible text layer: what poppler reads back from it, the pages and
// pictures it leaves alone, stopping, and the failures.

#include "engine/document.h"
#include "engine/error.h"
#include "engine/ocr.h"
#include "engine/work_budget.h"
#include "ops/recognise_text.h"
#include "tests/support/independent_reader.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/scan_fixtures.h"
#include "tests/support/tool_run.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList words_of(const QString& text) {
    return text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
}

// The share of `expected`'s words that `found` has, each found word counted once.
double word_share(const QStringList& expected, QStringList found) {
    int matched = 0;
    for (const QString& word : expected) {
        const qsizetype at = found.indexOf(word);
        if (at >= 0) {
            ++matched;
            found.removeAt(at);
        }
    }
    return expected.isEmpty() ? 0 : double(matched) / double(expected.size());
}

double overlap(const QRectF& a, const QRectF& b) {
    const QRectF common = a.intersected(b);
    const double shared = common.width() * common.height();
    const double joined = a.width() * a.height() + b.width() * b.height() - shared;
    return joined > 0 ? shared / joined : 0;
}

// The share of the original's words that the layer has at the same place (IoU of half or more).
double box_share(const QList<PopplerWord>& original, QList<PopplerWord> read) {
    int matched = 0;
    for (const PopplerWord& word : original) {
        for (qsizetype i = 0; i < read.size(); ++i) {
            if (read[i].text == word.text && overlap(read[i].box, word.box) >= 0.5) {
                ++matched;
                read.removeAt(i);
                break;
            }
        }
    }
    return original.isEmpty() ? 0 : double(matched) / double(original.size());
}

// The decoded bytes of each content stream of page `page` (1-based), as qpdf reads them.
QList<QByteArray> content_streams(const QString& path, int page) {
    const QString pages = QString::fromUtf8(tool_output("qpdf", {"--show-pages", path}));
    const QStringList lines = pages.split('\n');
    QList<QByteArray> streams;
    bool in_page = false;
    for (const QString& line : lines) {
        if (line.startsWith("page ")) {
            in_page = line.startsWith(QString("page %1:").arg(page));
            continue;
        }
        const QRegularExpressionMatch ref = QRegularExpression("^\\s+(\\d+) 0 R$").match(line);
        if (in_page && ref.hasMatch())
            streams << tool_output("qpdf",
                                   {"--show-object=" + ref.captured(1), "--filtered-stream-data", path});
    }
    return streams;
}

// Page `page` drawn by poppler in grey at 50 dpi.
QByteArray poppler_picture(const QString& path, int page) {
    return tool_output("pdftoppm",
                       {"-r", "50", "-gray", "-f", QString::number(page), "-l", QString::number(page), path});
}

// A page of one 20,000 × 20,000 grey picture (one bit per pixel, all white) at 300 dpi.
QByteArray huge_picture_pdf() {
    const int side = 20000;
    const QByteArray rows(qsizetype(side / 8) * side, char(0xFF));
    const QByteArray packed = qCompress(rows, 9).mid(4); // a zlib stream after Qt's length
    const double points = side * 72.0 / 300;
    const QByteArray size = QByteArray::number(points, 'f', 2);
    const QByteArray content = "q " + size + " 0 0 " + size + " 0 0 cm /Im0 Do Q\n";
    return pdf_from_objects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + size + " " + size +
            "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /XObject /Subtype /Image /Width 20000 /Height 20000 /ColorSpace /DeviceGray "
        "/BitsPerComponent 1 /Filter /FlateDecode /Length " +
            QByteArray::number(packed.size()) + " >>\nstream\n" + packed + "\nendstream",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
    });
}

} // namespace

class TestOcr : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString text_pdf, scan_pdf;

    QString path(const QString& name) const { return dir.filePath(name); }

    engine::OcrOutcome recognise(const QString& source, const QString& target,
                                 const RecogniseOptions& options = {},
                                 const engine::WorkProgress& progress = {}) {
        engine::Document doc = engine::Document::open(source);
        return ops::recognise_text(doc, source, {}, options, target, progress);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        text_pdf = path("text.pdf");
        scan_pdf = path("scan.pdf");
        write_text_pdf(text_pdf, {italian_lines()});
        write_scan(text_pdf, scan_pdf);
        QVERIFY(poppler_text(scan_pdf).trimmed().isEmpty());
    }

    // The words of a scan, upright or turned on the scanner, read back by poppler; upright, at
    // the places the original's words are.
    void scan_read_back_data() {
        QTest::addColumn<int>("turn");
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("dpi");
        QTest::newRow("upright, Italian") << 0 << 0 << 300;
        QTest::newRow("upright, Italian and English") << 0 << 2 << 300;
        QTest::newRow("upside down") << 180 << 0 << 300;
        QTest::newRow("sideways") << 90 << 0 << 300;
        QTest::newRow("scanned at 200 dpi") << 0 << 0 << 200;
        // A picture stored sideways whose page turns it upright (/Rotate 270).
        QTest::newRow("turned by the page") << -90 << 0 << 300;
    }
    void scan_read_back() {
        QFETCH(int, turn);
        QFETCH(int, language);
        QFETCH(int, dpi);
        QString scan = scan_pdf;
        if (turn != 0 || dpi != 300) {
            scan = path(QString("turned%1-%2.pdf").arg(turn).arg(dpi));
            write_scan(text_pdf, scan, dpi, turn < 0 ? 90 : turn);
            if (QTest::currentTestFailed())
                return;
        }
        if (turn < 0) {
            const QString sideways = scan;
            scan = path("page-turned.pdf");
            tool_output("qpdf", {sideways, "--rotate=-90", scan});
            QCOMPARE(poppler_rotations(scan), QList<int>{270});
        }
        const QString out = path(QString("read%1-%2-%3.pdf").arg(turn).arg(language).arg(dpi));
        RecogniseOptions options;
        options.language = language;
        const engine::OcrOutcome outcome = recognise(scan, out, options);
        QCOMPARE(outcome.read, 1);
        QVERIFY(qpdf_check(out));
        const QStringList expected = words_of(poppler_text(text_pdf));
        const QStringList found = words_of(poppler_text(out));
        // Poppler reads the layer's font without a complaint.
        const ToolRun fonts = run_tool("pdffonts", {out});
        QVERIFY2(fonts.exit_code == 0 && !fonts.output.contains("Warning") && !fonts.output.contains("Error"),
                 qPrintable(fonts.output.left(400)));
        QVERIFY2(word_share(expected, found) >= 0.9, qPrintable(found.join(' ')));
        if (turn == 0 || turn < 0)
            QVERIFY2(box_share(poppler_words(text_pdf, 1), poppler_words(out, 1)) >= 0.8, "boxes");
        // The pictures are drawn as before: nothing of the layer shows.
        QCOMPARE(poppler_picture(out, 1), poppler_picture(scan, 1));
    }

    // A page with text of its own keeps its content byte for byte; the scanned page's own content
    // and picture stay as they were beside the new layer.
    void mixed_document_keeps_text_page() {
        const QString typed = path("typed.pdf");
        write_pdf(typed, pages_of(1));
        const QString mixed = path("mixed.pdf");
        tool_output("qpdf", {"--empty", "--pages", typed, scan_pdf, "--", mixed});
        const QString out = path("mixed-read.pdf");
        const engine::OcrOutcome outcome = recognise(mixed, out);
        QCOMPARE(outcome.read, 1);
        QCOMPARE(outcome.kept, std::vector<int>{0});
        QCOMPARE(content_streams(out, 1), content_streams(mixed, 1));
        const QList<QByteArray> before = content_streams(mixed, 2);
        const QList<QByteArray> after = content_streams(out, 2);
        QCOMPARE(after.size(), before.size() + 2); // the fence before, the layer after
        QCOMPARE(after.mid(1, before.size()), before);
        QCOMPARE(poppler_picture(out, 1), poppler_picture(mixed, 1));
        QCOMPARE(poppler_picture(out, 2), poppler_picture(mixed, 2));
        QVERIFY(poppler_text(out).contains("CONTRATTO"));
    }

    // A page whose only text is an earlier layer is left alone, and read again on request, its
    // layer replaced rather than doubled.
    void redo_replaces_layer() {
        const QString once = path("once.pdf");
        QCOMPARE(recognise(scan_pdf, once).read, 1);
        const QString again = path("again.pdf");
        const engine::OcrOutcome kept = recognise(once, again);
        QCOMPARE(kept.read, 0);
        QCOMPARE(kept.kept, std::vector<int>{0});
        RecogniseOptions redo;
        redo.redo = true;
        const QString redone = path("redone.pdf");
        QCOMPARE(recognise(once, redone, redo).read, 1);
        QCOMPARE(content_streams(redone, 1).size(), content_streams(once, 1).size());
        QCOMPARE(poppler_text(redone).count("CONTRATTO"), 1);
    }

    // "Annulla" between pages and inside one: nothing is written.
    void cancel_stops_work_data() {
        QTest::addColumn<int>("at_step");
        QTest::newRow("before the first page") << 1;
        QTest::newRow("inside the second page") << 2;
    }
    void cancel_stops_work() {
        QFETCH(int, at_step);
        const QString three = path("three.pdf");
        if (!QFile::exists(three)) {
            const QString text = path("three-text.pdf");
            write_text_pdf(text, {italian_lines(), italian_lines(), italian_lines()});
            write_scan(text, three);
        }
        engine::CancelSwitch cancel;
        engine::WorkProgress progress;
        progress.cancel = &cancel;
        progress.report = [&](int done, int) {
            if (done == at_step)
                cancel.cancel();
        };
        const QString out = path(QString("cancelled%1.pdf").arg(at_step));
        RecogniseOptions options;
        options.jobs = 1;
        QVERIFY_THROWS_EXCEPTION(engine::Cancelled, recognise(three, out, options, progress));
        QVERIFY(!QFile::exists(out));
    }

    // A 20,000 × 20,000 picture is drawn at a lower resolution within the memory budget, or
    // skipped with a note when even that is past the budget; the other pages are read either way.
    void huge_picture_data() {
        QTest::addColumn<qint64>("memory");
        QTest::addColumn<bool>("skipped");
        QTest::newRow("within the budget") << qint64(0) << false;
        QTest::newRow("past the budget") << qint64(64) << true;
    }
    void huge_picture() {
        QFETCH(qint64, memory);
        QFETCH(bool, skipped);
        const QString both = path("huge-and-scan.pdf");
        if (!QFile::exists(both)) {
            const QString huge = path("huge.pdf");
            QFile file(huge);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(huge_picture_pdf());
            file.close();
            tool_output("qpdf", {"--empty", "--pages", huge, scan_pdf, "--", both});
        }
        const engine::WorkBudget before = engine::page_work_budget();
        if (memory)
            engine::set_page_work_budget({before.time, std::size_t(memory) << 20});
        const QString out = path(QString("huge-read%1.pdf").arg(memory));
        engine::OcrOutcome outcome;
        try {
            outcome = recognise(both, out);
        } catch (...) {
            engine::set_page_work_budget(before);
            throw;
        }
        engine::set_page_work_budget(before);
        QCOMPARE(outcome.skipped.size(), size_t(skipped ? 1 : 0));
        if (skipped) {
            QCOMPARE(outcome.skipped[0].page, 0);
            QVERIFY(QString::fromStdString(outcome.skipped[0].reason).contains("troppo"));
        }
        QVERIFY(poppler_text(out).contains("CONTRATTO"));
    }

    // A missing language pack is named by its Debian package, before anything is written.
    void missing_language_pack_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("package");
        QTest::newRow("Italian") << 0 << "tesseract-ocr-ita";
        QTest::newRow("English") << 1 << "tesseract-ocr-eng";
    }
    void missing_language_pack() {
        QFETCH(int, language);
        QFETCH(QString, package);
        QTemporaryDir empty;
        const QByteArray before = qgetenv("TESSDATA_PREFIX");
        qputenv("TESSDATA_PREFIX", QFile::encodeName(empty.path()));
        const QString out = path("nolanguage.pdf");
        RecogniseOptions options;
        options.language = language;
        QString message;
        try {
            recognise(scan_pdf, out, options);
        } catch (const engine::Error& e) {
            message = QString::fromUtf8(e.what());
        }
        if (before.isEmpty())
            qunsetenv("TESSDATA_PREFIX");
        else
            qputenv("TESSDATA_PREFIX", before);
        QVERIFY2(message.contains(package), qPrintable(message));
        QVERIFY(!QFile::exists(out));
    }
};

QTEST_GUILESS_MAIN(TestOcr)
#include "test_ocr.moc"
