// The command line over a document's own properties: meta, bookmarks, decrypt, sanitize, protect
// with permissions and merge with a bookmark per file, each read back by qpdf or poppler.

#include "tests/support/installed_cli.h"
#include "tests/support/property_fixtures.h"
#include "tests/support/qpdf_json.h"
#include "tests/support/tool_run.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The environment without any password variable: only the files named give one.
QProcessEnvironment no_passwords() {
    // Copied from the system environment rather than built empty, so that PATH and the rest still
    // reach the command; a password variable set in the shell that runs the tests would otherwise
    // make a refusal pass or fail by accident.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"ZELKORA_PASSWORD", "ZELKORA_NEW_PASSWORD", "ZELKORA_OWNER_PASSWORD"})
        environment.remove(name);
    return environment;
}

CliRun cli(const QStringList& arguments) {
    return run_cli(arguments, no_passwords());
}

} // namespace

// One temporary folder serves all the tests and keeps their files until the object is destroyed,
// so a new test needs names of its own. The names refused.pdf and never.pdf are kept for outputs
// that must not appear.
class CliPropertiesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }
    // Stops the whole program on failure, a short write included, because QVERIFY returns without
    // a value and so cannot be used in a function that returns one. The file is closed on return,
    // before any command reads it.
    QString written(const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(name));
        return file.fileName();
    }

private slots:
    void meta_prints_and_sets_the_properties() {
        // The doubled backslash leaves \351 in the PDF, an octal escape for byte 233, which is é:
        // hence the title Café below.
        const QString source = written("info.pdf", info_pdf("(Caf\\351)", sample_xmp()));
        CliRun run = cli({"meta", source});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains("Titolo: Café\nAutore: Anna\n"), qPrintable(run.out));
        QVERIFY(run.out.contains("Produttore: Prova\n"));
        QVERIFY(run.out.contains("Pagina 1: 200 × 100 pt"));
        run = cli({"meta", source, "--json"});
        QCOMPARE(run.status, 0);
        // Output that is not JSON would give an empty object, in which a missing key reads as an
        // empty string or false; the title and xmp checks are the ones that would then fail.
        const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(json.value("title").toString(), QString("Café"));
        QCOMPARE(json.value("xmp").toBool(), true);
        QCOMPARE(json.value("javascript").toBool(), false);

        const QString target = path("meta.pdf");
        // No --author is given: Anna must survive from the source while the other fields are set.
        run = cli({"meta", source, "--title", "Relazione €", "--subject", "Bilancio", "--keywords", "a, b",
                   "-o", target});
        QCOMPARE(run.status, 0);
        const QString info = QString::fromUtf8(tool_output("pdfinfo", {"-enc", "UTF-8", target}));
        QVERIFY2(info.contains(QRegularExpression("Title: +Relazione €\n")), qPrintable(info));
        QVERIFY(info.contains(QRegularExpression("Author: +Anna\n")));
        QVERIFY(info.contains(QRegularExpression("Subject: +Bilancio\n")));
        QVERIFY(info.contains(QRegularExpression("Keywords: +a, b\n")));
        // The same values must be in the XMP packet too, so that the two places a reader may look
        // agree.
        const QString xmp = QString::fromUtf8(tool_output("pdfinfo", {"-meta", target}));
        QVERIFY2(xmp.contains(">Relazione €</rdf:li>") && xmp.contains(">a, b</pdf:Keywords>"),
                 qPrintable(xmp));

        // A change with no output file is a usage error, status 2; the refusals in the tests below
        // give 1.
        run = cli({"meta", source, "--title", "x"});
        QCOMPARE(run.status, 2);
        QVERIFY(run.err.contains("-o OUT.pdf"));
    }

    void bookmarks_are_listed_and_edited() {
        const QString source = written("outline.pdf", looping_outline_pdf());
        CliRun run = cli({"bookmarks", source});
        QCOMPARE(run.status, 0);
        // Each line is number, title and page, separated by tabs. Numbers run in reading order
        // through all levels, so Tre is 3 although it lies under Due; two spaces before its title
        // show the depth.
        QCOMPARE(run.out, QString("1\tUno\t1\n2\tDue\t2\n3\t  Tre\t3\n"));
        struct Step {
            QStringList arguments;
            QString outline;
        };
        // Each step works on the result of the one before, so the numbers shift. Once Città is
        // added under Uno it is 2, Due becomes 3 and Tre 4: --rename 3 reaches Due, and --move 4
        // lifts Tre to the top level. Uno is then 2, and deleting it takes Città along.
        const QList<Step> steps = {
            {{"--add", "Città", "--page", "3", "--under", "1"}, "Uno>1 (Città>3) Due>2 (Tre>3)"},
            {{"--rename", "3", "--title", "Secondo"}, "Uno>1 (Città>3) Secondo>2 (Tre>3)"},
            {{"--move", "4", "--position", "1"}, "Tre>3 Uno>1 (Città>3) Secondo>2"},
            {{"--delete", "2"}, "Tre>3 Secondo>2"},
        };
        QString current = source;
        for (int i = 0; i < steps.size(); ++i) {
            const QString target = path(QString("outline_%1.pdf").arg(i));
            run = cli(QStringList{"bookmarks", current} + steps[i].arguments + QStringList{"-o", target});
            QVERIFY2(run.status == 0, qPrintable(run.err));
            QCOMPARE(QpdfJson(target).outline(), steps[i].outline);
            current = target;
        }
        run = cli({"bookmarks", current, "--move", "1", "--under", "1", "-o", path("never.pdf")});
        QCOMPARE(run.status, 1);
        QVERIFY(run.err.contains("sotto se stesso"));
        QVERIFY(!QFile::exists(path("never.pdf")));
    }

    void merge_gives_a_bookmark_per_file() {
        const QString first = written("Primo.pdf", looping_outline_pdf());
        const QString second = written("Secondo.pdf", info_pdf("(Senza)"));
        const QString target = path("merged.pdf");
        const CliRun run = cli({"merge", first, second, "--bookmarks-per-file", "-o", target});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // Each file's own outline goes under the bookmark named after it, without the extension.
        // Secondo starts at page 4, after the three pages of the first file.
        QCOMPARE(QpdfJson(target).outline(), QString("Primo>1 (Uno>1 Due>2 (Tre>3)) Secondo>4"));
    }

    void decrypt_and_permissions() {
        const QString plain = written("plain.pdf", info_pdf("(Chiuso)"));
        const QString locked = path("locked.pdf");
        // qpdf takes the user password first, then the owner's: utente opens the file, capo also
        // lifts its limits.
        QCOMPARE(
            run_tool("qpdf", {"--encrypt", "utente", "capo", "256", "--modify=none", "--", plain, locked})
                .exit_code,
            0);
        const QString user = written("user.txt", "utente\n");
        const QString owner = written("owner.txt", "capo\n");
        // The user password opens the file but must not be enough to remove its protection.
        CliRun run = cli({"decrypt", locked, "--password-file", user, "-o", path("refused.pdf")});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains("password del proprietario"), qPrintable(run.err));
        QVERIFY(!QFile::exists(path("refused.pdf")));
        // Knowing the owner password to set on the output does not help: the input was still
        // opened as user.
        run = cli({"protect", locked, "--password-file", user, "--owner-password-file", owner, "--allow",
                   "print", "-o", path("refused.pdf")});
        QCOMPARE(run.status, 1);
        QVERIFY(!QFile::exists(path("refused.pdf")));

        run = cli({"decrypt", locked, "--password-file", owner, "-o", path("open.pdf")});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY(
            tool_output("qpdf", {"--show-encryption", path("open.pdf")}).contains("File is not encrypted"));

        // "may print, may not change": opens without a password, the owner's lifts it.
        run = cli({"protect", path("open.pdf"), "--owner-password-file", owner, "--allow", "print,copy", "-o",
                   path("print_only.pdf")});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // No password is passed here, so qpdf can answer only if the user password is empty.
        const QString shown =
            QString::fromUtf8(tool_output("qpdf", {"--show-encryption", path("print_only.pdf")}));
        for (const char* line : {"print high resolution: allowed", "extract for any purpose: allowed",
                                 "modify other: not allowed", "modify annotations: not allowed"})
            QVERIFY2(shown.contains(line), line);
        const QString as_owner = QString::fromUtf8(
            tool_output("qpdf", {"--password=capo", "--show-encryption", path("print_only.pdf")}));
        QVERIFY(as_owner.contains("Supplied password is owner password"));

        // An unknown permission is refused and named in the message, not skipped.
        run = cli({"protect", path("open.pdf"), "--owner-password-file", owner, "--allow", "stampa", "-o",
                   path("never.pdf")});
        QCOMPARE(run.status, 1);
        QVERIFY(run.err.contains("stampa"));
    }

    void sanitize_says_what_it_removed() {
        const QString source = written("active.pdf", active_content_pdf());
        const QString target = path("clean.pdf");
        const CliRun run = cli({"sanitize", source, "--metadata", "-o", target});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // Compared whole, which also pins the singular and plural forms: "1 azione", "2 allegati".
        QCOMPARE(run.out, QString("Rimossi: 7 script, 1 azione di avvio, 2 allegati, 1 azione automatica, i "
                                  "metadati.\n"));
        // qpdf's JSON lists objects held in compressed object streams too, where a search of the
        // file's raw bytes would miss these keys.
        const QByteArray json = tool_output("qpdf", {"--json", target});
        for (const char* gone :
             {"/JavaScript", "/EmbeddedFiles", "/OpenAction", "/AA", "/Launch", "/Metadata"})
            QVERIFY2(!json.contains(gone), gone);
        // The links themselves must stay; only what they triggered goes.
        QCOMPARE(QpdfJson(target).annotations(0).filter("Link").size(), 3);
    }
};

QTEST_GUILESS_MAIN(CliPropertiesTest)
#include "test_cli_properties.moc"
