// Files with one damaged object that reading the pages never reaches, which MuPDF repairs when a
// save first loads it: every edit, from the operations, the command line and the window, is in
// what is written, over the pages the engine read, in a file qpdf accepts.

#include "app/main_window.h"
#include "engine/document.h"
#include "ops/compress.h"
#include "ops/rotation.h"
#include "ops/watermark.h"
#include "tests/support/damaged_object_pdf.h"
#include "tests/support/independent_reader.h"
#include "tests/support/signature_images.h"
#include "tests/support/tool_run.h"
#include "tests/support/window_fixture.h"
#include "tests/support/windows_left.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Crosses each kind of damaged object with each way of editing, and judges the result with tools
// other than the engine that wrote it. For each row the test writes a fresh source, checks that
// the engine counts two pages, lets edit_into produce the output, then has qpdf and poppler read
// that output back. Rotations and page text are compared for every edit, with a further check for
// the watermark and the stamp. The rows share one temporary directory and its file names, so each
// must replace what the last one left.
Q_DECLARE_METATYPE(DamagedObject)

namespace {

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Standard error of the command-line tool when it fails, empty when it succeeds.
QString run_cli(const QStringList& arguments) {
    QProcess process;
    process.start(ZELKORA_INSTALLED_CLI, arguments);
    // With its input closed, a tool that reads standard input meets the end of it instead of
    // waiting.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {};
    // The fixed prefix keeps the result non-empty when the tool fails without a word, since
    // callers take an empty string as success.
    return "zelkora-pdf failed: " + QString::fromUtf8(process.readAllStandardError());
}

} // namespace

class DamagedObjectsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    void edits_are_written_data();
    void edits_are_written();

private:
    void edit_into(const QString& source, const QString& edit, const QString& out);
};

void DamagedObjectsTest::edits_are_written_data() {
    QTest::addColumn<DamagedObject>("damaged");
    QTest::addColumn<QString>("edit");
    const QList<std::pair<const char*, DamagedObject>> files{
        {"font of the resources", DamagedObject::Font},
        {"unreferenced object", DamagedObject::Unreferenced},
        {"kid of the tree", DamagedObject::Kid},
    };
    // Three files by five edits give 15 rows, named like "rotate, kid of the tree".
    for (const auto& [file, damaged] : files)
        for (const char* edit : {"rotate", "watermark", "compress", "cli stamp", "window rotate"})
            QTest::addRow("%s, %s", edit, file) << damaged << QString(edit);
}

// Makes `out` from `source` by `edit`; a failure shows in the calling test.
void DamagedObjectsTest::edit_into(const QString& source, const QString& edit, const QString& out) {
    if (edit == "rotate") {
        engine::Document doc = engine::Document::open(source);
        ops::write_rotation(doc, {90, "tutte"}, out);
    } else if (edit == "watermark") {
        engine::Document doc = engine::Document::open(source);
        WatermarkOptions options;
        options.text = "RISERVATO";
        options.angle = 0;
        options.opacity = 50;
        ops::write_watermark(doc, options, out);
    } else if (edit == "compress") {
        engine::Document doc = engine::Document::open(source);
        ops::compress_document(doc, source, out);
    } else if (edit == "cli stamp") {
        const QString image = path("firma.png");
        QVERIFY(write_signature_image(image, 200, 100));
        const QString failure = run_cli({"stamp", source, "--image", image, "--page", "1", "--x", "10", "--y",
                                         "20", "--width", "100", "-o", out});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    } else {
        WindowFixture fixture;
        // The prompt's answers are queued before the call that asks for them: the path for
        // opening, then the angle and the page range for rotating.
        fixture.prompt->paths << source;
        fixture.window->open_pdf();
        fixture.prompt->items << "90";
        fixture.prompt->texts << "tutte";
        fixture.window->rotate_pages();
        QCOMPARE(fixture.prompt->boxes(), QList<Shown>{});
        QVERIFY(fixture.window->dirty);
        // The rotated pages are in the window's current file, not in the source. QFile::copy
        // refuses an existing target, so the caller must have removed `out`.
        QVERIFY(QFile::copy(fixture.window->current_pdf, out));
    }
}

void DamagedObjectsTest::edits_are_written() {
    QFETCH(DamagedObject, damaged);
    QFETCH(QString, edit);
    const QString source = path("danneggiato.pdf");
    QVERIFY(write_file(source, damaged_object_pdf(damaged)));
    const QString out = path("out.pdf");
    // An output left by an earlier row could otherwise pass for this one's.
    QFile::remove(out);
    // The two readable pages are what the engine reads, whatever the tree claims.
    QCOMPARE(engine::Document::open(source).page_count(), 2);
    try {
        edit_into(source, edit, out);
    } catch (const std::exception& e) {
        QFAIL(e.what()); // the edit refused rather than written
    }
    // A failed check inside edit_into returns from that method alone, so the test has to stop here
    // itself before reading an output that may not exist.
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(qpdf_check(out), qPrintable(out));
    const QList<int> rotations = poppler_rotations(out);
    // Matches both "rotate" and "window rotate"; the other edits must leave both pages unturned.
    if (edit.endsWith("rotate"))
        QCOMPARE(rotations, (QList<int>{90, 90}));
    else
        QCOMPARE(rotations, (QList<int>{0, 0}));
    const QString text = poppler_text(out);
    QCOMPARE(text.count("Pagina"), 2);
    if (edit == "watermark")
        QCOMPARE(text.count("RISERVATO"), 2);
    if (edit == "cli stamp") {
        const QString list = QString::fromUtf8(tool_output("pdfimages", {"-list", out}));
        // pdfimages prints two header lines, so index 2 is the first image and its first field the
        // page number. With no image listed, value() gives an empty string and the comparison
        // fails without reading out of range.
        const QStringList fields = list.split('\n').value(2).simplified().split(' ');
        QCOMPARE(fields.value(0), QString("1"));
    }
}

QTEST_MAIN(DamagedObjectsTest)
#include "test_damaged_objects.moc"
