// The README's batch recipes with the installed tool: xargs -P over a folder, and the Slurm array
// script (scripts/slurm_array.sh) run as Slurm runs it, one slice of the list a task. Every output
// is named after its input and complete; a run again after a failure writes only what is missing.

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

const int FILES = 7;

// `command` through the shell in `folder`, the installed tool first on the PATH, with `extra`
// variables; its exit status.
int shell(const QString& folder, const QString& command, const QStringList& extra = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH",
                       QFileInfo(ZELKORA_INSTALLED_CLI).absolutePath() + ":" + environment.value("PATH"));
    for (const QString& pair : extra)
        environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start("sh", {"-c", command});
    if (!process.waitForFinished(300000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString identity(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch()) + file.readAll().toHex();
}

} // namespace

class BatchRecipesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QStringList names() const {
        QStringList list;
        for (int i = 1; i <= FILES; ++i)
            list << QString("fattura_%1.pdf").arg(i);
        return list;
    }

    // Every output there, rotated and complete, and nothing else in the folder.
    void check_outputs(const QString& out) const {
        QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name), names());
        for (const QString& name : names()) {
            const QString path = QDir(out).filePath(name);
            QVERIFY2(qpdf_check(path), qPrintable(name));
            QCOMPARE(poppler_rotations(path), (QList<int>{90, 90}));
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(QDir().mkpath(dir.filePath("fatture")));
        const QByteArray pdf = build_pdf(pages_of(2));
        QFile list(dir.filePath("elenco.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        for (const QString& name : names()) {
            QFile file(dir.filePath("fatture/" + name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(pdf);
            list.write(("fatture/" + name + "\n").toUtf8());
        }
    }

    void recipes_data() {
        QTest::addColumn<QString>("run");   // the whole batch
        QTest::addColumn<QString>("again"); // the part of it that writes the lost file, run again
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QString>("out"); // the outputs' folder
        const QString script = QDir::cleanPath(ZELKORA_TEST_DATA "/../../scripts/slurm_array.sh");
        QTest::newRow("xargs -P")
            << "mkdir -p {out} && (cd fatture && ls *.pdf) | xargs -P 4 -I{} zelkora-pdf "
               "rotate fatture/{} --angle 90 -o {out}/{} --skip-existing"
            << "" << QStringList{} << "ruotate_xargs";
        const QString task = QString("sh '%1' elenco.txt {out} rotate --angle 90").arg(script);
        QTest::newRow("Slurm array, three tasks")
            << QString("SLURM_ARRAY_TASK_ID=0 %1 && SLURM_ARRAY_TASK_ID=1 %1 && SLURM_ARRAY_TASK_ID=2 %1")
                   .arg(task)
            << QString("SLURM_ARRAY_TASK_ID=1 %1").arg(task) << QStringList{"SLURM_ARRAY_TASK_COUNT=3"}
            << "ruotate_slurm";
    }
    void recipes() {
        QFETCH(QString, run);
        QFETCH(QString, again);
        QFETCH(QStringList, variables);
        QFETCH(QString, out);
        run.replace("{out}", out);
        again.replace("{out}", out);
        QCOMPARE(shell(dir.path(), run, variables), 0);
        check_outputs(dir.filePath(out));
        // The fifth file lost (the task that wrote it failed, say): a run again writes it alone.
        QStringList was;
        for (const QString& name : names())
            was << identity(dir.filePath(out + "/" + name));
        QVERIFY(QFile::remove(dir.filePath(out + "/fattura_5.pdf")));
        QCOMPARE(shell(dir.path(), again.isEmpty() ? run : again, variables), 0);
        check_outputs(dir.filePath(out));
        for (int i = 0; i < FILES; ++i)
            if (i != 4)
                QCOMPARE(identity(dir.filePath(out + "/" + names()[i])), was[i]);
    }

    // A file of the slice that fails fails its task, and the others of the slice are still done.
    void a_failed_file_fails_its_task() {
        const QString script = QDir::cleanPath(ZELKORA_TEST_DATA "/../../scripts/slurm_array.sh");
        QFile list(dir.filePath("con_errore.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("fatture/fattura_1.pdf\nfatture/mancante.pdf\nfatture/fattura_2.pdf\n");
        list.close();
        const int status =
            shell(dir.path(), QString("sh '%1' con_errore.txt errore rotate --angle 90").arg(script),
                  {"SLURM_ARRAY_TASK_ID=0", "SLURM_ARRAY_TASK_COUNT=1"});
        QCOMPARE(status, 1);
        QCOMPARE(QDir(dir.filePath("errore")).entryList(QDir::Files, QDir::Name),
                 (QStringList{"fattura_1.pdf", "fattura_2.pdf"}));
    }
};

QTEST_GUILESS_MAIN(BatchRecipesTest)
#include "test_batch_recipes.moc"
