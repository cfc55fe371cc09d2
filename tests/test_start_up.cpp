// Start-up: which command-line argument names the document, and its deferred load.

#include "app/start_document.h"
#include "tests/support/fixtures.h"
#include "tests/support/window_test.h"
#include "tests/support/work_wait.h"
#include "view/pdf_viewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QtTest>

// Checks two steps of start-up: start_document picks the document's path out of the argument list,
// and the window's open_at_start takes such a path and loads it later. The command-line rows
// compare plain return values, while the two window tests start a load and let the event loop run
// until the status label or an error box shows the outcome. The files written in initTestCase are
// shared, so a test must leave them as they are.
class StartUpTest : public WindowTest {
    Q_OBJECT

private slots:
    void initTestCase() {
        write_pdf(dir.filePath("Report.PDF"), pages_of(4));
        write_pdf(dir.filePath("second.pdf"), pages_of(1));
        write_file(dir.path(), "notes.txt", "appunti\n");
    }

    void command_line_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("document");
        const QString report = dir.filePath("Report.PDF");
        QTest::newRow("no argument") << QStringList{"zelkora"} << "";
        QTest::newRow("ending compared ignoring case") << QStringList{"zelkora", report} << report;
        QTest::newRow("not a .pdf name") << QStringList{"zelkora", dir.filePath("notes.txt")} << "";
        QTest::newRow("a .pdf that does not exist") << QStringList{"zelkora", dir.filePath("none.pdf")} << "";
        // The second argument is a PDF that exists, so the empty result shows that the search does
        // not go on past notes.txt.
        QTest::newRow("only the first argument counts")
            << QStringList{"zelkora", dir.filePath("notes.txt"), dir.filePath("second.pdf")} << "";
        QTest::newRow("later arguments are never read")
            << QStringList{"zelkora", report, dir.filePath("second.pdf")} << report;
        // The expected value is the relative path itself: an absolute path to the same file would
        // fail the row.
        QTest::newRow("kept as typed, not made absolute")
            << QStringList{"zelkora", QDir::current().relativeFilePath(report)}
            << QDir::current().relativeFilePath(report);
    }
    void command_line() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, document);
        QCOMPARE(start_document(arguments), document);
    }

    void document_shown_after_start() {
        const QString report = dir.filePath("Report.PDF");
        QElapsedTimer clock;
        clock.start();
        w().open_at_start(report);
        // Both paths are set before the load has run, so they can name a document that is not on
        // show yet.
        QCOMPARE(w().current_pdf, report);
        QCOMPARE(w().original_pdf, report);
        // The window comes up first; the document follows from the event loop.
        QCOMPARE(w().status->text(), QString("Nessun PDF aperto"));
        QTRY_COMPARE_WITH_TIMEOUT(w().status->text(), QString("Aperto: Report.PDF — 4 pagine"), WORK_WAIT_MS);
        // The clock started before open_at_start, so this lower bound fails if the load runs
        // straight away.
        QVERIFY(clock.elapsed() >= 190);
        QCOMPARE(w().viewer->page_count(), 4);
    }

    void damaged_document_at_start() {
        const QString bad = write_file(dir.path(), "broken.pdf", damaged_pdf("binary"));
        w().open_at_start(bad);
        QTRY_COMPARE_WITH_TIMEOUT(prompt().boxes().size(), 1, WORK_WAIT_MS);
        QCOMPARE(prompt().boxes()[0].title, QString("Errore apertura PDF"));
        // The program stays up with the empty window.
        QVERIFY(w().current_pdf.isEmpty() && w().original_pdf.isEmpty());
        // A failed load empties the paths set in advance.
        QCOMPARE(w().status->text(), QString("Nessun PDF aperto"));
        QVERIFY(w().isVisible());
    }
};

ZELKORA_WINDOW_TEST_MAIN(StartUpTest)
#include "test_start_up.moc"
