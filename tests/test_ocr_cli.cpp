// `zelkora-pdf ocr` as installed: a scan read into a searchable file, a protected scan, and the
// command lines and inputs it refuses without writing anything.

#include "ops/recognise_text.h"
#include "tests/support/independent_reader.h"
#include "tests/support/installed_cli.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/scan_fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Runs `ocr` command lines through run_cli over one scan, and judges each run by its exit status,
// its error text and what poppler reads in the output. initTestCase makes the scan before any
// test, and no test needs another's result. Runs that succeed write to names of their own in the
// shared folder, while the refusals all aim at refused.pdf, which must never come to exist.
class OcrCliTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString scan;

    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        const QString text = path("text.pdf");
        // Both pages carry the same lines, so the count of "CONTRATTO" tells how many pages were
        // read: 2 for the whole scan, 1 when a single page is chosen.
        write_text_pdf(text, {italian_lines(), italian_lines()});
        scan = path("scan.pdf");
        write_scan(text, scan);
    }

    void reads_a_scan() {
        const QString out = path("out.pdf");
        const QString both = RecogniseOptions::LANGUAGE_CODES[2];
        const CliRun run = run_cli({"ocr", scan, "--lang", both, "--jobs", "2", "-o", out});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QString());
        QCOMPARE(poppler_text(out).count("CONTRATTO"), 2);
        // One page chosen; the other stays a picture.
        const QString first = path("first.pdf");
        QCOMPARE(run_cli({"ocr", scan, "--pages", "2", "-o", first}).status, 0);
        const QString text = poppler_text(first);
        QCOMPARE(text.count("CONTRATTO"), 1);
        // Poppler ends a page's text with a form feed, so a word found after the first one stands
        // on page 2, the page asked for. The count above has already shown that the word is there.
        QVERIFY(text.indexOf("CONTRATTO") > text.indexOf('\f'));
    }

    // A protected scan is read by every thread with the password it was opened with, and stays
    // protected.
    void reads_a_protected_scan() {
        const QString locked = path("locked.pdf");
        QCOMPARE(qpdf_encrypt(scan, locked, "perché", "padrone", "aes-256").exit_code, 0);
        const QString password = path("password.txt");
        QFile file(password);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The line end is not part of the password given to qpdf, so the run succeeds only if it
        // is dropped. The accented letter also needs the same encoding on both sides.
        file.write("perché\n");
        file.close();
        const QString out = path("locked-out.pdf");
        const CliRun run = run_cli({"ocr", locked, "--password-file", password, "-o", out});
        QCOMPARE(run.status, 0);
        QVERIFY(requires_password(out));
        QCOMPARE(poppler_text(out, "perché").count("CONTRATTO"), 2);
    }

    // Status 2 goes with a wrong command line, status 1 with an input that cannot be read. The
    // words in braces stand for paths that refusals() fills in.
    void refusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        QTest::newRow("language") << QStringList{"ocr", "{scan}", "--lang", "fra", "-o", "{out}"} << 2
                                  << "--lang";
        QTest::newRow("jobs") << QStringList{"ocr", "{scan}", "--jobs", "0", "-o", "{out}"} << 2 << "--jobs";
        // The scan has two pages, so 7 is well formed but out of range.
        QTest::newRow("pages") << QStringList{"ocr", "{scan}", "--pages", "7", "-o", "{out}"} << 2
                               << "--pages";
        QTest::newRow("no output") << QStringList{"ocr", "{scan}"} << 2 << "-o";
        QTest::newRow("not a PDF") << QStringList{"ocr", "{text}", "-o", "{out}"} << 1 << "";
        QTest::newRow("locked") << QStringList{"ocr", "{locked}", "-o", "{out}"} << 1 << "password";
    }
    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, reason);
        const QString out = path("refused.pdf");
        const QString text = path("note.txt");
        QFile note(text);
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("non sono un PDF\n");
        note.close();
        const QString locked = path("locked-refused.pdf");
        // This runs once per row and the folder outlives the rows, so only the first one has to
        // encrypt the scan.
        if (!QFile::exists(locked))
            QCOMPARE(qpdf_encrypt(scan, locked, "perché", "padrone", "aes-256").exit_code, 0);
        for (QString& word : arguments)
            word.replace("{scan}", scan)
                .replace("{out}", out)
                .replace("{text}", text)
                .replace("{locked}", locked);
        const CliRun run = run_cli(arguments);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.startsWith("zelkora-pdf: ") && run.err.contains(reason), qPrintable(run.err));
        QVERIFY(!QFile::exists(out));
    }
};

// No widget is made here, so the test needs no display.
QTEST_GUILESS_MAIN(OcrCliTest)
#include "test_ocr_cli.moc"
