// The command line's own options: the program answers --help and --version on standard output and
// ends, needing no display and making no window; everything else is left to start-up.

#include "app/command_line.h"
#include "tests/support/windows_left.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(no_windows_left()); }

    // The real program, started with no display at all: no X server, no Wayland, no platform
    // chosen, as on a server or in a terminal without a desktop.
    void answered_without_a_display_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("printed");
        const QString usage = usage_text("zelkora-pdf-manager");
        QTest::newRow("--help") << QStringList{"--help"} << usage;
        QTest::newRow("-h") << QStringList{"-h"} << usage;
        QTest::newRow("after a document") << QStringList{"documento.pdf", "--help"} << usage;
        QTest::newRow("--version") << QStringList{"--version"} << version_text();
        QTest::newRow("-v") << QStringList{"-v"} << version_text();
    }
    void answered_without_a_display() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, printed);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        // The run's temporary folder, made with the window, would appear here.
        environment.insert("TMPDIR", tmp.path());
        program.setProcessEnvironment(environment);
        program.start(ZELKORA_PROGRAM, arguments);
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()), printed);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), QString());
        QCOMPARE(QDir(tmp.path()).entryList({"zelkora_pdf_*"}, QDir::Dirs | QDir::Hidden), QStringList{});
    }

    void texts_are_italian() {
        QVERIFY(
            usage_text("zelkora-pdf-manager").startsWith("Uso: zelkora-pdf-manager [opzioni] [file.pdf]\n"));
        QVERIFY(usage_text("x").contains("  -h, --help     Mostra questo aiuto ed esce.\n"));
        QVERIFY(usage_text("x").contains("  -v, --version  Mostra la versione ed esce.\n"));
        QCOMPARE(version_text(), QString("Zelkora PDF Manager 2.0 (versione 2.0.0)\n"));
    }

    // Whatever is not one of the two options goes on to start-up, which reads the first argument
    // as the document to show and ignores the rest without a message.
    void left_to_start_up_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no argument") << QStringList{"zelkora"};
        QTest::newRow("a document") << QStringList{"zelkora", "rapporto.pdf"};
        QTest::newRow("an unknown option") << QStringList{"zelkora", "--sconosciuta"};
        QTest::newRow("the toolkit's own options") << QStringList{"zelkora", "-platform", "offscreen"};
        QTest::newRow("a document whose name begins with -h") << QStringList{"zelkora", "-h.pdf"};
        QTest::newRow("after the end of options") << QStringList{"zelkora", "--", "--help"};
    }
    void left_to_start_up() {
        QFETCH(QStringList, arguments);
        QCOMPARE(answer_command_line(arguments), std::optional<int>());
    }
};

QTEST_MAIN(CommandLineTest)
#include "test_command_line.moc"
