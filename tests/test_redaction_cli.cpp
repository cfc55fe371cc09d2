// zelkora-pdf redact as users run it, from an installed tree: texts and areas removed and read
// back by pdftotext and qpdf, the metadata dropped on request, and the refusals that exit with one
// Italian line and write nothing.

#include "tests/support/independent_reader.h"
#include "tests/support/installed_cli.h"
#include "tests/support/redaction_pdf.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An area as --area takes it: page 1 and the rectangle as the page is shown.
QString area_argument(const QRectF& r) {
    return QString("1,%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class RedactionCliTest : public QObject {
    Q_OBJECT

private slots:
    void texts_and_areas_removed() {
        QTemporaryDir dir;
        const RedactionSheet sheet = redaction_sheet("girata");
        const QString in = write_redaction_pdf(dir.path(), sheet);
        const QString out = dir.filePath("oscurato.pdf");
        const CliRun run = run_cli({"redact", in, "--text", "rossi", "--text=VIA ROMA", "--area",
                                    area_argument(shown_rect(sheet, FIELD_AREA)), "--metadata", "-o", out});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        const QString text = poppler_text(out);
        QVERIFY2(text.contains("Nome: Mario") && !text.contains("Rossi") && !text.contains("Roma"),
                 qPrintable(text));
        const QByteArray raw = qpdf_uncompressed(out);
        QVERIFY(!raw.contains("RIS-4711"));
        QVERIFY(!raw.contains("Titolo riservato") && !raw.contains("Titolo nascosto"));
        QVERIFY(!raw.contains("/Redact"));
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("text found nowhere")
            << QStringList{"--text", "Rossi", "--text", "Bianchi"} << 1 << "testo non trovato: «Bianchi»";
        QTest::newRow("nothing to redact") << QStringList{"--metadata"} << 2 << "manca almeno un --text";
        QTest::newRow("area badly written") << QStringList{"--area", "1,10,10,0,5"} << 2 << "--area vuole";
        QTest::newRow("area past the pages")
            << QStringList{"--area", "3,10,10,5,5"} << 2 << "il documento ha 1 pagine";
    }

    void refusals() {
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString in = write_redaction_pdf(dir.path(), redaction_sheet("diritta"));
        const QString out = dir.filePath("oscurato.pdf");
        const CliRun run = run_cli(QStringList{"redact", in} + options + QStringList{"-o", out});
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.startsWith("zelkora-pdf: ") && run.err.contains(said), qPrintable(run.err));
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(!QFile::exists(out));
    }
};

QTEST_GUILESS_MAIN(RedactionCliTest)
#include "test_redaction_cli.moc"
