// zelkora-pdf fields and fill as users run them, from an installed tree: the fields listed one a
// line, the four kinds filled and read back by qpdf, flattening read by pdftotext, a protected
// form, and the refusals that exit 1 with one Italian line and write nothing.

#include "tests/support/form_pdf.h"
#include "tests/support/independent_reader.h"
#include "tests/support/installed_cli.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/qpdf_json.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that cannot be opened gives an empty array, so a target that has vanished compares
// unequal to the expected bytes.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test builds its own form in its own temporary directory, which is deleted when the test
// returns. The tests therefore share no state and can run alone or in any order.
class CliFormsTest : public QObject {
    Q_OBJECT

private slots:
    void fields_listed() {
        QTemporaryDir dir;
        const QString form = dir.filePath("modulo.pdf");
        write_form_pdf(form);
        const CliRun run = run_cli({"fields", form});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QString());
        // A row is name, kind, value and choices, separated by tabs, with choices joined by a bar.
        // Empty columns keep their tab, so a text field ends in one. Comparing the whole output
        // also pins the order of the fields and the final newline.
        QCOMPARE(run.out, QString("nome\ttext\t\t\n"
                                  "privacy\tcheckbox\tOff\tSi\n"
                                  "colore\tradio\tOff\tRosso|Verde\n"
                                  "citta\tcombo\t\tRoma|Milano|Torino\n"
                                  "codice\ttext\tX1\t\n"));
        QVERIFY(run_cli({"fields", "--help"}).out.contains("signature"));
    }

    // The four kinds filled from the command line, and the values another reader finds.
    void fill_kinds() {
        QTemporaryDir dir;
        const QString form = dir.filePath("modulo.pdf");
        const QString filled = dir.filePath("compilato.pdf");
        write_form_pdf(form);
        // Both spellings of the option are used. In --field=colore=Verde the first equals sign
        // ends the option name and the second separates field from value. The field codice is not
        // mentioned and must keep X1.
        const CliRun run =
            run_cli({"fill", form, "--field", "nome=Anna Bianchi Rossi", "--field", "privacy=Si",
                     "--field=colore=Verde", "--field", "citta=Milano", "-o", filled});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QString());
        // The 18 characters given for nome come back as the first 10, "Anna Bianc". The checkbox
        // and radio values carry a slash because PDF stores them as names, and colore appears
        // twice here although the tool lists it once.
        QCOMPARE(QpdfJson(filled).fields(),
                 (QStringList{"nome=Anna Bianc@1", "privacy=/Si@1", "colore=/Verde@1", "colore=/Verde@1",
                              "citta=Milano@1", "codice=X1@1"}));
        QVERIFY(run_cli({"fields", filled})
                    .out.startsWith("nome\ttext\tAnna Bianc\t\nprivacy\tcheckbox\tSi\tSi\n"));
    }

    void fill_flattened() {
        QTemporaryDir dir;
        const QString form = dir.filePath("modulo.pdf");
        const QString flat = dir.filePath("piatto.pdf");
        write_form_pdf(form);
        QCOMPARE(run_cli({"fill", form, "--field", "nome=Lucia", "--flatten", "-o", flat}).status, 0);
        const QpdfJson json(flat);
        // Flattening must remove the fields and their annotations while the value stays as page
        // text. All of this is checked, since a form merely stripped of its fields would lose
        // "Lucia".
        QVERIFY(json.annotations(0).isEmpty());
        QVERIFY(json.fields().isEmpty());
        QVERIFY(poppler_text(flat).contains("Lucia"));
        QCOMPARE(run_cli({"fields", flat}).out, QString());
    }

    // A protected form is opened with the password from its variable and stays protected.
    void fill_protected() {
        QTemporaryDir dir;
        const QString form = dir.filePath("modulo.pdf");
        const QString locked = dir.filePath("protetto.pdf");
        const QString filled = dir.filePath("compilato.pdf");
        write_form_pdf(form);
        QCOMPARE(qpdf_encrypt(form, locked, "segreta", "padrone", "aes-256").exit_code, 0);
        // The variable is added to a copy of the system environment, so the child process keeps
        // everything else it inherits.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZELKORA_PASSWORD", "segreta");
        QCOMPARE(run_cli({"fill", locked, "--field", "citta=Roma", "-o", filled}, environment).status, 0);
        QVERIFY(requires_password(filled));
        QVERIFY(QpdfJson(filled, "segreta").fields().contains("citta=Roma@1"));
    }

    // Each refusal: exit status 1, one line naming what is wrong, and the target as it was.
    void refusals_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reason");
        QTest::addRow("campo assente") << "cognome=Rossi"
                                       << "il modulo non ha il campo «cognome»";
        QTest::addRow("scelta assente") << "citta=Napoli"
                                        << "il campo «citta» non offre la scelta «Napoli»";
        QTest::addRow("stato assente") << "privacy=Forse"
                                       << "il campo «privacy» non ha lo stato «Forse»";
        QTest::addRow("sola lettura") << "codice=Y2"
                                      << "il campo «codice» è di sola lettura";
    }
    void refusals() {
        QFETCH(QString, field);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString form = dir.filePath("modulo.pdf");
        const QString target = dir.filePath("esistente.pdf");
        write_form_pdf(form);
        // The target exists before the run, and closing it flushes its seven bytes to disk before
        // the other process starts.
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("vecchio") == 7);
        old.close();
        // A valid field precedes the refused one, so one bad field must stop the whole command,
        // including the part that could have been filled.
        const CliRun run = run_cli({"fill", form, "--field", "nome=Anna", "--field", field, "-o", target});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.startsWith("zelkora-pdf: ") && run.err.count('\n') == 1 && run.err.contains(reason),
                 qPrintable(run.err));
        QCOMPARE(contents(target), QByteArray("vecchio"));
        // Only the form and the old target may remain. Hidden files are counted too, so a leftover
        // temporary file would make three.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void usage_errors() {
        QTemporaryDir dir;
        const QString form = dir.filePath("modulo.pdf");
        write_form_pdf(form);
        // In turn: a field without an equals sign, no field at all, and no output path. These exit
        // with 2, where a well-formed request that the form cannot meet exits with 1.
        for (const QStringList& words :
             {QStringList{"fill", form, "--field", "nome", "-o", dir.filePath("x.pdf")},
              QStringList{"fill", form, "-o", dir.filePath("x.pdf")},
              QStringList{"fill", form, "--field", "nome=Anna"}}) {
            const CliRun run = run_cli(words);
            QCOMPARE(run.status, 2);
            QVERIFY(!QFile::exists(dir.filePath("x.pdf")));
        }
    }
};

// The guiless main needs no display. The moc output is included below because the Q_OBJECT class
// is defined in this source file.
QTEST_GUILESS_MAIN(CliFormsTest)
#include "test_cli_forms.moc"
