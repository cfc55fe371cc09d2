// How the installed command-line tool starts: zelkora-pdf loads no library only some subcommands
// need (Qt Gui, Tesseract, OpenSSL), the helper programs beside it run those subcommands with the
// same words and streams, and a missing helper is named, with nothing written.

#include "tests/support/independent_reader.h"
#include "tests/support/installed_cli.h"
#include "tests/support/pdf_builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The installed tree's private folder, where zelkora-pdf and its helper programs are.
QString program_folder() {
    return QFileInfo(QFileInfo(ZELKORA_INSTALLED_CLI).canonicalFilePath()).absolutePath();
}

// The shared libraries the dynamic linker loads for `program`, as ldd lists them.
QString loaded_libraries(const QString& program) {
    QProcess ldd;
    ldd.start("ldd", {program});
    if (!ldd.waitForFinished(60000) || ldd.exitCode() != 0)
        return {};
    return QString::fromUtf8(ldd.readAllStandardOutput());
}

} // namespace

class CliStartTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void each_program_loads_only_its_own_libraries_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("needed");
        QTest::addColumn<QStringList>("not_loaded");
        const QStringList heavy = {"libQt6Gui", "libtesseract", "liblept", "libcrypto", "libp11"};
        QTest::newRow("zelkora-pdf") << "zelkora-pdf" << QStringList{"libQt6Core"}
                                     << (heavy + QStringList{"libQt6Widgets", "libQt6DBus"});
        QTest::newRow("pictures") << "zelkora-pdf-images" << QStringList{"libQt6Gui"}
                                  << QStringList{"libtesseract", "libcrypto", "libp11", "libQt6Widgets"};
        // Tesseract's own libraries bring OpenSSL's (through libcurl), though not the card's.
        QTest::newRow("ocr") << "zelkora-pdf-ocr" << QStringList{"libtesseract"}
                             << QStringList{"libp11", "libQt6Widgets"};
        QTest::newRow("signatures") << "zelkora-pdf-sign" << QStringList{"libcrypto", "libp11"}
                                    << QStringList{"libtesseract", "liblept", "libQt6Widgets"};
    }
    void each_program_loads_only_its_own_libraries() {
        QFETCH(QString, program);
        QFETCH(QStringList, needed);
        QFETCH(QStringList, not_loaded);
        const QString libraries = loaded_libraries(QDir(program_folder()).filePath(program));
        QVERIFY2(!libraries.isEmpty(), qPrintable(program));
        for (const QString& library : needed)
            QVERIFY2(libraries.contains(library + ".so"), qPrintable(library));
        for (const QString& library : not_loaded)
            QVERIFY2(!libraries.contains(library + ".so"), qPrintable(library + " in\n" + libraries));
    }

    // The tool's help lists each helper's subcommand, and its own help comes from the helper.
    void helper_subcommands_answer_as_the_tool_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("summary");
        QTest::newRow("stamp") << "stamp"
                               << "appone un'immagine (una firma) su una pagina";
        QTest::newRow("images-to-pdf") << "images-to-pdf"
                                       << "converte immagini in un PDF";
        QTest::newRow("pdf-to-images") << "pdf-to-images"
                                       << "converte le pagine in immagini";
        QTest::newRow("ocr") << "ocr"
                             << "riconosce il testo delle pagine scansionate";
        QTest::newRow("sign") << "sign"
                              << "firma digitalmente un PDF (PAdES)";
        QTest::newRow("verify") << "verify"
                                << "verifica le firme digitali di un PDF";
    }
    void helper_subcommands_answer_as_the_tool() {
        QFETCH(QString, command);
        QFETCH(QString, summary);
        const CliRun listing = run_cli({"--help"});
        QCOMPARE(listing.status, 0);
        QVERIFY2(listing.out.contains(QString("  %1%2\n").arg(command.leftJustified(16), summary)),
                 qPrintable(listing.out));
        const CliRun help = run_cli({command, "--help"});
        QCOMPARE(help.status, 0);
        QVERIFY2(help.out.startsWith("Uso: zelkora-pdf " + command + " "), qPrintable(help.out));
        QCOMPARE(help.err, QString());
        // A usage error in the helper is the tool's own: status 2, the tool's name.
        const CliRun wrong = run_cli({command, "--no-such-option"});
        QCOMPARE(wrong.status, 2);
        QVERIFY2(wrong.err.startsWith("zelkora-pdf: "), qPrintable(wrong.err));
    }

    // A helper gets standard input as the tool did: "-" is the piped document.
    void a_helper_reads_the_piped_document() {
        const QByteArray pdf = build_pdf(pages_of(2));
        const CliPipedRun run =
            run_cli_piped({"pdf-to-images", "-", "-d", dir.path(), "--dpi", "20"}, pdf, dir.path());
        QCOMPARE(run.status, 0);
        QVERIFY(QFile::exists(dir.filePath("pagina_001.png")));
        QVERIFY(QFile::exists(dir.filePath("pagina_002.png")));
    }

    // zelkora-pdf reads its words itself, without Qt's application object: names and words beyond
    // ASCII reach the subcommand as they were given, and come back in its messages so.
    void words_beyond_ascii_reach_the_command() {
        const QString source = dir.filePath("fattura città №1.pdf");
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(build_pdf(pages_of(3)));
        file.close();
        const CliRun info = run_cli({"info", source});
        QCOMPARE(info.status, 0);
        QVERIFY2(info.out.startsWith("Pagine: 3\n"), qPrintable(info.out));
        const QString rotated = dir.filePath("ruotata è ü.pdf");
        const CliRun rotate = run_cli({"rotate", source, "--angle", "90", "-o", rotated});
        QCOMPARE(rotate.status, 0);
        QCOMPARE(poppler_rotations(rotated), (QList<int>{90, 90, 90}));
        const CliRun missing = run_cli({"info", dir.filePath("già.pdf")});
        QCOMPARE(missing.status, 1);
        QVERIFY2(missing.err.contains(dir.filePath("già.pdf")), qPrintable(missing.err));
        const CliRun unknown = run_cli({"ruotà"});
        QCOMPARE(unknown.status, 2);
        QVERIFY2(unknown.err.contains("comando sconosciuto: ruotà"), qPrintable(unknown.err));
    }

    // A tool copied alone, without its helpers, says which program is missing and writes nothing.
    void a_missing_helper_is_named() {
        QTemporaryDir alone;
        const QString tool = alone.filePath("zelkora-pdf");
        QVERIFY(QFile::copy(QDir(program_folder()).filePath("zelkora-pdf"), tool));
        const QString source = alone.filePath("in.pdf");
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(build_pdf(pages_of(1)));
        file.close();
        QProcess process;
        process.start(tool, {"ocr", source, "-o", alone.filePath("out.pdf")});
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitCode(), 1);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.startsWith("zelkora-pdf: manca il programma " + alone.filePath("zelkora-pdf-ocr")),
                 qPrintable(err));
        QVERIFY(!QFile::exists(alone.filePath("out.pdf")));
        // Its own subcommands still work.
        process.start(tool, {"info", source});
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(CliStartTest)
#include "test_cli_start.moc"
