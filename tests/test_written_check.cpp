// Every written file is opened again before it becomes the document shown or is reported as done:
// one that does not open leaves the document state, the page view and the file it was to replace
// as they were, and the operation's error box says the file was not written correctly.

#include "engine/error.h"
#include "engine/written_check.h"
#include "ops/dialogs/split_dialog.h"
#include "ops/output_names.h"
#include "tests/support/fixtures.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "view/pdf_viewer.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QtTest>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a write cut short leaves: the header line of a PDF and nothing after it.
void cut_to_header(const QString& path) {
    QFile::resize(path, 9);
}

const QString NOT_WRITTEN = QStringLiteral("il file scritto non si riapre correttamente: ");

} // namespace

class WrittenCheckTest : public WindowTest {
    Q_OBJECT
    QString plain;

    struct State {
        QString current, original, status;
        bool dirty = false;
        int pages = 0;
        bool operator==(const State&) const = default;
    };
    State state() {
        return {w().current_pdf, w().original_pdf, w().status->text(), w().dirty, w().viewer->page_count()};
    }

private slots:
    void initTestCase() {
        plain = path("plain.pdf");
        write_pdf(plain, pages_of(3, 400, 500));
    }
    void cleanup() {
        engine::testing::set_before_verify({});
        WindowTest::cleanup();
    }

    // The fault that brought the check in: a watermark on a file another program protected, with
    // object streams, made a work file that did not open; now it is shown, and its copy is sound.
    void a_foreign_protected_file_takes_a_watermark() {
        const QString source = path("straniero.pdf");
        const ToolRun made = run_tool("qpdf", {"--object-streams=generate", "--encrypt", "utente",
                                               "proprietario", "256", "--", plain, source});
        QVERIFY2(made.exit_code == 0, qPrintable(made.output));
        prompt().paths << source;
        prompt().texts << QString("utente");
        w().open_pdf();
        QCOMPARE(w().current_pdf, source);
        prompt().dialogs << [](QDialog&) { return int(QDialog::Accepted); };
        w().watermark_pdf();
        QCOMPARE(prompt().boxes(), QList<Shown>{});
        QCOMPARE(w().current_pdf, w().temp_pdf("watermark"));
        QCOMPARE(w().status->text(), QString("Aperto: work_watermark.pdf — 3 pagine — modificato"));
        const QString copy = path("copia.pdf");
        prompt().paths << copy;
        w().save_as_pdf();
        QCOMPARE(w().current_pdf, copy);
        const ToolRun check = run_tool("qpdf", {"--password=utente", "--check", copy});
        QVERIFY2(check.exit_code == 0 && !check.output.contains("WARNING"), qPrintable(check.output));
    }

    void a_file_that_fails_its_check_changes_nothing_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("title");
        QTest::newRow("rotation, over its own work file") << "rotation"
                                                          << "Errore rotazione";
        QTest::newRow("watermark") << "watermark"
                                   << "Errore filigrana";
        QTest::newRow("compress onto an existing file") << "compress"
                                                        << "Errore compressione";
        QTest::newRow("extract onto an existing file") << "extract"
                                                       << "Errore divisione PDF";
        QTest::newRow("split onto an existing page file") << "split"
                                                          << "Errore divisione PDF";
        QTest::newRow("protect onto an existing file") << "protect"
                                                       << "Errore protezione";
    }
    void a_file_that_fails_its_check_changes_nothing() {
        QFETCH(QString, operation);
        QFETCH(QString, title);
        open_through_window(*f, plain);
        // A first rotation that works: its work file is the one a second rotation would replace.
        prompt().items << QString("90");
        prompt().texts << QString("tutte");
        w().rotate_pages();
        QCOMPARE(w().current_pdf, w().temp_pdf("rotate"));
        prompt().shown.clear();

        const QString target = operation == "rotation"    ? w().temp_pdf("rotate")
                               : operation == "watermark" ? w().temp_pdf("watermark")
                               : operation == "split"     ? path(ops::page_file_name(1))
                                                          : path("out_target.pdf");
        if (operation != "rotation" && operation != "watermark") {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("prima") == 5);
        }
        const QByteArray before = contents(target);
        const bool existed = QFile::exists(target);
        const State shown = state();

        // Extract and protect make a new base: the rotation is dropped on purpose.
        if (operation == "extract" || operation == "protect")
            prompt().save_choices << SaveChoice::Discard;
        engine::testing::set_before_verify(cut_to_header);
        if (operation == "rotation") {
            prompt().items << QString("180");
            prompt().texts << QString("tutte");
            w().rotate_pages();
        } else if (operation == "watermark") {
            prompt().dialogs << [](QDialog&) { return int(QDialog::Accepted); };
            w().watermark_pdf();
        } else if (operation == "compress") {
            prompt().paths << target;
            w().compress_pdf();
        } else if (operation == "protect") {
            prompt().texts << QString("segreto");
            prompt().paths << target;
            w().protect_pdf();
        } else {
            const bool single = operation == "split";
            prompt().dialogs << [single](QDialog& dialog) {
                static_cast<SplitDialog&>(dialog).single_pages->setChecked(single);
                return int(QDialog::Accepted);
            };
            prompt().paths << (single ? dir.path() : target);
            // The page file there is replaced once the user agrees.
            if (single && QFile::exists(target))
                prompt().replace_answers << true;
            w().split_pdf();
        }
        engine::testing::set_before_verify({});

        const QList<Shown> boxes = prompt().boxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, QString("critical"));
        QCOMPARE(boxes[0].title, title);
        QVERIFY2(boxes[0].text.startsWith(title + "\n\nDettagli: " + NOT_WRITTEN), qPrintable(boxes[0].text));
        QCOMPARE(state(), shown);
        QCOMPARE(QFile::exists(target), existed);
        QCOMPARE(contents(target), before);
        // Nothing half-written is left beside the target either.
        const QStringList beside = QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : beside)
            QVERIFY2(!name.startsWith("." + QFileInfo(target).fileName()) ||
                         name == QFileInfo(target).fileName(),
                     qPrintable(name));
    }

    // The adopting routines check on their own too, for writers that bypass the engine's save.
    void adopting_checks_the_file_first_data() {
        QTest::addColumn<bool>("work_file");
        QTest::newRow("set_modified") << true;
        QTest::newRow("new base") << false;
    }
    void adopting_checks_the_file_first() {
        QFETCH(bool, work_file);
        prompt().paths << protected_pdf_path();
        prompt().texts << QString(PROTECTED_PASSWORD);
        w().open_pdf();
        QCOMPARE(w().current_pdf, protected_pdf_path());
        prompt().shown.clear();
        const State shown = state();

        const QString cut = path("cut.pdf");
        QVERIFY(QFile::copy(plain, cut));
        cut_to_header(cut);
        // Another protected file, whose password is not the one kept.
        const QString locked = path("altra.pdf");
        QCOMPARE(qpdf_encrypt(plain, locked, "altra", "altra", "aes-256").exit_code, 0);
        for (const QString& bad : {cut, locked}) {
            try {
                if (work_file)
                    w().set_modified(bad);
                else
                    w().new_base(bad, engine::Secret(PROTECTED_PASSWORD));
                QFAIL("a file that does not open was adopted");
            } catch (const engine::Error& failure) {
                QVERIFY2(QString::fromUtf8(failure.what()).startsWith(NOT_WRITTEN), failure.what());
            }
            QCOMPARE(state(), shown);
        }
        // The kept password is still the shown document's own.
        QCOMPARE(w().current_source().open().page_count(), 2);
        QFile::remove(cut);
        QFile::remove(locked);
    }
};

ZELKORA_WINDOW_TEST_MAIN(WrittenCheckTest)
#include "test_written_check.moc"
