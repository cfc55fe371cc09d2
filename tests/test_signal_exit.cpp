// The program itself, ended by a signal as a logout or `kill` would: it must leave as when its
// window is closed, taking the run's temporary folder and its work files with it.

#include "tests/support/hostile_pdf.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/windows_left.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class SignalExitTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(no_windows_left()); }

    void ends_as_a_close_data() {
        QTest::addColumn<int>("signal");
        // Whether the page on show is one whose drawing never ends (forms drawing forms).
        QTest::addColumn<bool>("drawing");
        QTest::newRow("SIGTERM") << SIGTERM << false;
        QTest::newRow("SIGINT") << SIGINT << false;
        QTest::newRow("SIGHUP") << SIGHUP << false;
        QTest::newRow("SIGTERM while a page draws") << SIGTERM << true;
        QTest::newRow("SIGINT while a page draws") << SIGINT << true;
        QTest::newRow("SIGHUP while a page draws") << SIGHUP << true;
    }
    void ends_as_a_close() {
        QFETCH(int, signal);
        QFETCH(bool, drawing);
        // A system temporary folder of the test's own, so the program's folder is the only one.
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString document = tmp.filePath("shown.pdf");
        if (drawing) {
            QFile hostile(document);
            QVERIFY(hostile.open(QIODevice::WriteOnly));
            hostile.write(forms_drawing_forms_pdf());
            hostile.close();
        } else {
            write_pdf(document, pages_of(2));
        }

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", tmp.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(ZELKORA_PROGRAM, {document});
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

        const QDir folder(tmp.path());
        auto run_folders = [&] { return folder.entryList({"zelkora_pdf_*"}, QDir::Dirs | QDir::Hidden); };
        // The folder is made after the program listens for signals, so once it is there a signal
        // cannot find the program unprepared.
        QTRY_COMPARE_WITH_TIMEOUT(run_folders().size(), 1, 30000);
        // A work file, as an editing operation would have left it.
        QFile work(folder.filePath(run_folders().first() + "/work_rotate.pdf"));
        QVERIFY(work.open(QIODevice::WriteOnly));
        work.write("%PDF-1.4\n");
        work.close();

        // The page is being drawn: the window shows 200 ms after start, then the worker starts.
        if (drawing)
            QTest::qWait(1000);

        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
        // A drawing that never ends is stopped, not waited for: the program leaves at once (the
        // bound is loose for slow, sanitized builds; waiting for the drawing would take its whole
        // 20-second budget).
        QVERIFY(program.waitForFinished(drawing ? 10000 : 30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(run_folders(), QStringList{});
    }
};

QTEST_MAIN(SignalExitTest)
#include "test_signal_exit.moc"
