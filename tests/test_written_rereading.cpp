// A written file is read back for its check through the descriptor that wrote it, in reads of its
// own that keep what they hold across the parser's seeks: a file of one read and a file of many
// (seeks back before what the last read holds) both check out with their true page count, a file
// that does not open is refused however it was damaged, and what is checked is the file as it is
// on disk, not the bytes meant for it. Documents opened for the user are read the same way, and a
// saved file's cross-reference offsets, which the writer keeps count of itself, are those qpdf
// finds.

#include "engine/document.h"
#include "engine/error.h"
#include "engine/replace_file.h"
#include "engine/save.h"
#include "engine/secret.h"
#include "engine/written_check.h"
#include "tests/support/independent_reader.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/tool_run.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put(const engine::ReplacementFile& out, const QByteArray& bytes) {
    QCOMPARE(::write(out.descriptor(), bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
}

// The message of the check's failure, or empty when it passed with `pages` pages.
QString check(const engine::ReplacementFile& out, const char* password, int pages) {
    try {
        const int found = engine::verify_written(out, engine::Secret(password));
        return found == pages ? QString() : QString("%1 pagine invece di %2").arg(found).arg(pages);
    } catch (const engine::Error& failure) {
        return QString::fromStdString(failure.what());
    }
}

const QString NOT_WRITTEN = QStringLiteral("il file scritto non si riapre correttamente: ");

} // namespace

class WrittenRereadingTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }

    // A document of `pages` pages, protected by "utente" when asked, through qpdf.
    QByteArray document(int pages, bool protect) {
        const QString plain = path(QString("sorgente_%1.pdf").arg(pages));
        write_pdf(plain, pages_of(pages, 300, 400));
        if (!protect)
            return contents(plain);
        const QString locked = path(QString("protetto_%1.pdf").arg(pages));
        const ToolRun made =
            run_tool("qpdf", {"--encrypt", "utente", "proprietario", "256", "--", plain, locked});
        if (made.exit_code != 0)
            qWarning("%s", qPrintable(made.output));
        return contents(locked);
    }

private slots:
    void cleanup() { engine::testing::set_before_verify({}); }

    void sound_files_check_out_data() {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("protect");
        QTest::newRow("one page, one read") << 1 << false;
        QTest::newRow("many reads, seeks back past them") << 600 << false;
        QTest::newRow("protected, many reads") << 600 << true;
    }
    void sound_files_check_out() {
        QFETCH(int, pages);
        QFETCH(bool, protect);
        const QByteArray bytes = document(pages, protect);
        if (pages > 1)
            QVERIFY2(bytes.size() > 3 * 64 * 1024, qPrintable(QString::number(bytes.size())));
        engine::ReplacementFile out(path("uscita.pdf"));
        put(out, bytes);
        QCOMPARE(check(out, protect ? "utente" : "", pages), QString());
        // The descriptor is where the writing left it, whatever was read.
        QCOMPARE(::lseek(out.descriptor(), 0, SEEK_CUR), off_t(bytes.size()));
        if (protect)
            QCOMPARE(check(out, "sbagliata", pages),
                     NOT_WRITTEN + "la password con cui è stato scritto non lo apre");
    }

    void files_that_do_not_open_are_refused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("cut_at_check");
        const QByteArray sound = document(600, false);
        QTest::newRow("empty") << QByteArray() << -1;
        QTest::newRow("only the header") << sound.left(9) << -1;
        QTest::newRow("no PDF at all") << QByteArray(200 * 1024, 'x') << -1;
        // Written whole, then cut on disk before the check: the check reads the file, not what
        // was meant for it.
        QTest::newRow("cut after writing") << sound << 9;
    }
    void files_that_do_not_open_are_refused() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, cut_at_check);
        if (cut_at_check >= 0)
            engine::testing::set_before_verify(
                [cut_at_check](const QString& at) { QFile::resize(at, cut_at_check); });
        engine::ReplacementFile out(path("rotto.pdf"));
        put(out, bytes);
        const QString failure = check(out, "", 600);
        QVERIFY2(failure.startsWith(NOT_WRITTEN), qPrintable(failure));
    }

    // The pages of a document opened for the user are those the file holds, read the same way,
    // and a save of it writes offsets qpdf agrees with.
    void opened_and_saved_documents_read_true() {
        const QString source = path("lungo.pdf");
        write_pdf(source, pages_of(600, 300, 400));
        engine::Document doc = engine::Document::open(source);
        QCOMPARE(doc.page_count(), 600);
        QCOMPARE(doc.page_bounds().back(), QRectF(0, 0, 300, 400));
        const QString saved = path("salvato.pdf");
        engine::save_document(doc, saved);
        QVERIFY(qpdf_check(saved));
        QCOMPARE(engine::Document::open(saved).page_count(), 600);
        QCOMPARE(poppler_text(saved).count("Pagina"), 600);
    }
};

QTEST_GUILESS_MAIN(WrittenRereadingTest)
#include "test_written_rereading.moc"
