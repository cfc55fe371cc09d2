// --skip-existing of the installed tool: what is there and complete is left as it is, byte for
// byte; what is missing, cut short or no PDF at all is written; a command writing several files
// skips only when all of them are there; the option is refused where it could never write.

#include "tests/support/independent_reader.h"
#include "tests/support/installed_cli.h"
#include "tests/support/pdf_builder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The identity of the file now at `path`: a file left alone keeps it, one written anew does not.
QString identity(const QString& path) {
    const QFileInfo info(path);
    return QString("%1 %2").arg(info.lastModified().toMSecsSinceEpoch()).arg(info.size()) +
           contents(path).toHex();
}

} // namespace

class CliSkipExistingTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString source;

    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList words(const QString& row) const {
        QStringList out;
        for (QString word : row.split(' ', Qt::SkipEmptyParts))
            out << word.replace("{in}", source).replace("{dir}", dir.path());
        return out;
    }

private slots:
    void initTestCase() {
        source = path("in.pdf");
        write_file(source, build_pdf(pages_of(3)));
    }

    // One output: what is there before the run, and whether the run leaves it as it was.
    void one_output_data() {
        QTest::addColumn<QString>("before"); // complete, cut, text or none
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("left_alone");
        QTest::newRow("complete: left alone") << "complete"
                                              << "rotate {in} --angle 90 -o {dir}/out.pdf" << true;
        QTest::newRow("complete, several inputs: left alone") << "complete"
                                                              << "merge {in} {in} -o {dir}/out.pdf" << true;
        QTest::newRow("cut short: written") << "cut"
                                            << "rotate {in} --angle 90 -o {dir}/out.pdf" << false;
        QTest::newRow("no PDF under that name: written")
            << "text"
            << "rotate {in} --angle 90 -o {dir}/out.pdf" << false;
        QTest::newRow("missing: written") << "none"
                                          << "rotate {in} --angle 90 -o {dir}/out.pdf" << false;
    }
    void one_output() {
        QFETCH(QString, before);
        QFETCH(QString, row);
        QFETCH(bool, left_alone);
        const QString out = path("out.pdf");
        QFile::remove(out);
        // A complete output of another rotation, so that one written anew shows.
        const QByteArray complete = [&] {
            const CliRun first = run_cli(words("rotate {in} --angle 270 -o {dir}/out.pdf"));
            return first.status == 0 ? contents(out) : QByteArray();
        }();
        QVERIFY(!complete.isEmpty());
        if (before == "cut")
            write_file(out, complete.left(complete.size() / 2));
        else if (before == "text")
            write_file(out, "not a PDF\n");
        else if (before == "none")
            QVERIFY(QFile::remove(out));
        const QString was = identity(out);
        const CliRun run = run_cli(words(row + " --skip-existing"));
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(run.err, QString());
        QCOMPARE(identity(out) == was, left_alone);
        QVERIFY(qpdf_check(out));
        if (left_alone)
            QCOMPARE(contents(out), complete);
        else if (row.startsWith("rotate"))
            QCOMPARE(poppler_rotations(out), (QList<int>{90, 90, 90}));
    }

    // Several outputs: all there is a run with nothing to do; one missing redoes them all.
    void several_outputs_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("split") << "split {in} -d {dir}/parts"
                               << QStringList{"pagina_1.pdf", "pagina_2.pdf", "pagina_3.pdf"};
        QTest::newRow("pages to images") << "pdf-to-images {in} -d {dir}/parts --dpi 20"
                                         << QStringList{"pagina_001.png", "pagina_002.png", "pagina_003.png"};
    }
    void several_outputs() {
        QFETCH(QString, row);
        QFETCH(QStringList, names);
        QDir parts(path("parts"));
        QVERIFY(parts.removeRecursively() || !parts.exists());
        QVERIFY(QDir().mkpath(parts.path()));
        QCOMPARE(run_cli(words(row)).status, 0);
        QStringList was;
        for (const QString& name : names)
            was << identity(parts.filePath(name));
        CliRun run = run_cli(words(row + " --skip-existing"));
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QStringList now;
        for (const QString& name : names)
            now << identity(parts.filePath(name));
        QCOMPARE(now, was);
        // One gone (a run stopped before its files took their names leaves none of them).
        QVERIFY(QFile::remove(parts.filePath(names[1])));
        run = run_cli(words(row + " --skip-existing"));
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(parts.entryList(QDir::Files, QDir::Name), names);
        if (names[0].endsWith(".pdf"))
            for (const QString& name : names)
                QVERIFY2(qpdf_check(parts.filePath(name)), qPrintable(name));
    }

    void refused_where_it_cannot_apply_data() {
        QTest::addColumn<QString>("row");
        QTest::newRow("the input written in place") << "rotate {in} --angle 90 -o {in} --skip-existing";
        QTest::newRow("a command that writes nothing") << "info {in} --skip-existing";
    }
    void refused_where_it_cannot_apply() {
        QFETCH(QString, row);
        const QByteArray before = contents(source);
        const CliRun run = run_cli(words(row));
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains("--skip-existing"), qPrintable(run.err));
        QCOMPARE(contents(source), before);
    }
};

QTEST_GUILESS_MAIN(CliSkipExistingTest)
#include "test_cli_skip_existing.moc"
