// A protected PDF as a document like any other: its password asked with hidden echo wherever it
// is opened, kept in memory only while it is current, and every reopening, work file, copy and
// merge source unlocked with the right password.

#include "engine/document.h"
#include "engine/error.h"
#include "engine/save.h"
#include "tests/support/fixtures.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "tests/support/work_wait.h"
#include "view/page_list.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

namespace {

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compared whole with the text shown, so it is tied to the fixture's file name, protected.pdf, and
// to the window's exact wording. This is the first question for a file.
const QString ASKED = QStringLiteral("Il file protected.pdf è protetto.\nPassword di apertura:");
// The question that follows a refused password; it replaces the first text, so a test can tell a
// second attempt from a new file.
const QString WRONG = QStringLiteral("La password non è corretta.\nPassword di apertura di protected.pdf:");

} // namespace

class ProtectedDocumentsTest : public WindowTest {
    Q_OBJECT
    QString plain, other; // other: protected by qpdf with "perché"

    // Opens `file` from the tool panel, answering `passwords` in turn.
    void open(const QString& file, const QList<std::optional<QString>>& passwords = {}) {
        // The answers have to be queued before the call, because the dialogs take them while
        // open_pdf runs. A std::nullopt among the passwords stands for a cancelled question.
        prompt().paths << file;
        prompt().texts << passwords;
        w().open_pdf();
    }
    // Leaves the protected document current and the prompt's record empty, so a test that later
    // finds no password question knows that none came after opening. A failed comparison here
    // returns from this helper only, not from the test that called it.
    void open_protected() {
        open(protected_pdf_path(), {QString(PROTECTED_PASSWORD)});
        QCOMPARE(w().current_pdf, protected_pdf_path());
        prompt().shown.clear();
        prompt().secret_texts.clear();
    }
    // No text the user was shown names a password.
    void expect_no_password_shown() {
        // Both opening passwords used by the fixtures are looked for, in titles as well as texts.
        // cleanup calls this, so it applies to all the tests, and it must run while the window
        // still exists.
        for (const Shown& s : std::as_const(prompt().shown))
            for (const QString& password : {QString(PROTECTED_PASSWORD), QString("perché")})
                QVERIFY2(!s.text.contains(password) && !s.title.contains(password), qPrintable(s.text));
        QVERIFY(!w().status->text().contains(PROTECTED_PASSWORD));
        QVERIFY(!w().windowTitle().contains(PROTECTED_PASSWORD));
    }

private slots:
    void initTestCase() {
        plain = path("plain.pdf");
        write_pdf(plain, pages_from_width(3, 400));
        other = path("other.pdf");
        const ToolRun made = qpdf_encrypt(plain, other, "perché", "proprietario", "aes-128");
        QVERIFY2(made.exit_code == 0, qPrintable(made.output));
    }
    void cleanup() {
        expect_no_password_shown();
        WindowTest::cleanup();
        for (const QString& name : QDir(dir.path()).entryList({"out*"}))
            QFile::remove(path(name));
    }

    void opening_asks_for_the_password_data() {
        QTest::addColumn<QString>("from");
        QTest::newRow("tool panel") << "panel";
        QTest::newRow("File menu") << "menu";
        QTest::newRow("command line") << "command line";
    }
    void opening_asks_for_the_password() {
        QFETCH(QString, from);
        // A wrong password comes first, so all three ways in must ask again after a refusal
        // instead of giving up.
        prompt().texts << QString("sbagliata") << QString(PROTECTED_PASSWORD);
        if (from == "command line") {
            w().open_at_start(protected_pdf_path());
            // Opening at start finishes after the call returns, so the test runs the event loop
            // until the two pages appear. The button and menu routes are checked directly after
            // they return.
            QTRY_COMPARE_WITH_TIMEOUT(w().viewer->page_count(), 2, WORK_WAIT_MS);
        } else {
            prompt().paths << protected_pdf_path();
            if (from == "panel") {
                for (QPushButton* button : w().findChildren<QPushButton*>())
                    if (button->text() == "📂 Apri PDF")
                        button->click();
            } else {
                // If the entry is not found nothing is triggered, and the comparison of the
                // questions below fails.
                if (QAction* action = menu_entry(w(), "File", "Apri PDF"))
                    action->trigger();
            }
        }
        // Only text questions are compared, which leaves other kinds of recorded prompt out of the
        // count.
        QList<Shown> asked;
        for (const Shown& s : std::as_const(prompt().shown))
            if (s.kind == "text")
                asked << s;
        QCOMPARE(asked,
                 (QList<Shown>{{"text", "Password del PDF", ASKED}, {"text", "Password del PDF", WRONG}}));
        // One flag for each question: the echo stays hidden on the second attempt too.
        QCOMPARE(prompt().secret_texts, (QList<bool>{true, true}));
        QVERIFY(prompt().boxes().isEmpty());
        // The current file and the base that reset_original returns to are both the protected file
        // itself, not an unlocked copy.
        QCOMPARE(w().current_pdf, protected_pdf_path());
        QCOMPARE(w().original_pdf, protected_pdf_path());
        QCOMPARE(w().status->text(), QString("Aperto: protected.pdf — 2 pagine"));
        QCOMPARE(w().thumbs->count(), 2);
        // The view, and its render worker, drew the unlocked document.
        QTRY_VERIFY_WITH_TIMEOUT(w().viewer->page_drawn(0), WORK_WAIT_MS);
    }

    void cancel_leaves_the_state_data() {
        QTest::addColumn<bool>("from_empty");
        QTest::addColumn<bool>("wrong_first");
        QTest::newRow("over a document") << false << false;
        QTest::newRow("over a document, after a wrong password") << false << true;
        QTest::newRow("from the empty window") << true << false;
    }
    void cancel_leaves_the_state() {
        QFETCH(bool, from_empty);
        QFETCH(bool, wrong_first);
        if (!from_empty)
            open(plain);
        // The cancellation always comes last: the "after a wrong password" row queues "sbagliata"
        // and then a cancel, the others only a cancel.
        QList<std::optional<QString>> answers;
        if (wrong_first)
            answers << QString("sbagliata");
        answers << std::nullopt;
        open(protected_pdf_path(), answers);
        // Cancelling is a choice and not a failure, so no message box may appear.
        QVERIFY(prompt().boxes().isEmpty());
        QCOMPARE(w().current_pdf, from_empty ? QString() : plain);
        QCOMPARE(w().original_pdf, from_empty ? QString() : plain);
        // The viewer is checked as well as the paths: it must still hold the three pages of
        // plain.pdf, or none if nothing was open.
        QCOMPARE(w().viewer->page_count(), from_empty ? 0 : 3);
        QCOMPARE(w().status->text(),
                 from_empty ? QString("Nessun PDF aperto") : QString("Aperto: plain.pdf — 3 pagine"));
    }

    void cancel_at_start_leaves_the_empty_window() {
        prompt().texts << std::nullopt;
        w().open_at_start(protected_pdf_path());
        // The question comes after the call returns, so the test waits for it before looking at
        // the state. It is also the only prompt: cancelling brings no second one.
        QTRY_COMPARE_WITH_TIMEOUT(prompt().shown.size(), 1, WORK_WAIT_MS);
        QVERIFY(w().current_pdf.isEmpty() && w().original_pdf.isEmpty());
        QCOMPARE(w().status->text(), QString("Nessun PDF aperto"));
    }

    void operations_reopen_with_the_kept_password() {
        open_protected();
        const engine::Document doc = w().current_source().open();
        QVERIFY(!doc.needs_password());
        QCOMPARE(doc.page_count(), 2);

        // Compressed, then extracted: each copy keeps the password and is shown without a question.
        prompt().paths << path("out_compressed.pdf");
        w().compress_pdf();
        QCOMPARE(w().current_pdf, path("out_compressed.pdf"));
        QVERIFY(requires_password(w().current_pdf));
        prompt().dialogs << [](QDialog&) { return int(QDialog::Accepted); }; // all pages, one file
        prompt().paths << path("out_extract.pdf");
        w().split_pdf();
        QCOMPARE(w().current_pdf, path("out_extract.pdf"));
        QCOMPARE(w().viewer->page_count(), 2);
        QVERIFY(requires_password(w().current_pdf));
        QCOMPARE(page_widths(w().current_pdf, PROTECTED_PASSWORD).size(), 2);
        QCOMPARE(prompt().boxes(),
                 (QList<Shown>{{"information", "Compressione completata", "PDF compresso e salvato."}}));
        for (const Shown& s : std::as_const(prompt().shown))
            QVERIFY(s.kind != "text");
    }

    // The tool panel's own operations reopen the document through the window, unlocked with the
    // kept password: each works without a question, and its work file stays protected.
    void panel_operations_work_unlocked() {
        open_protected();
        // Rotation asks for the angle and then for the pages, so a text prompt is expected in this
        // test. That is why the last check looks for the password title and not for text prompts
        // in general.
        prompt().items << QString("90");
        prompt().texts << QString("tutte");
        w().rotate_pages();
        QCOMPARE(w().current_pdf, w().temp_pdf("rotate"));
        QVERIFY(requires_password(w().current_pdf));
        // Another program opens the work file with the original password, so the file was not
        // encrypted with a different one.
        QCOMPARE(run_tool("pdfinfo", {"-upw", PROTECTED_PASSWORD, w().current_pdf}).exit_code, 0);

        prompt().dialogs << [](QDialog&) { return int(QDialog::Accepted); }; // the watermark's defaults
        // Starts from the rotated work file, so the kept password has to survive the change of
        // current document.
        w().watermark_pdf();
        QCOMPARE(w().current_pdf, w().temp_pdf("watermark"));
        QVERIFY(requires_password(w().current_pdf));

        // A search without matches still has to read the pages; a document left locked would not
        // end with the plain "no results" message.
        prompt().texts << QString("testo che non c'è");
        w().search_text();
        QCOMPARE(prompt().boxes(),
                 (QList<Shown>{{"information", "Risultati ricerca", "Nessun risultato trovato."}}));
        for (const Shown& s : std::as_const(prompt().shown))
            QVERIFY(s.kind != "critical" && s.title != "Password del PDF");
    }

    void work_files_and_copies_stay_protected() {
        open_protected();
        // An editing operation: open through the window, save to its work file, show it.
        {
            engine::Document doc = w().current_source().open();
            engine::save_document(doc, w().temp_pdf("rotate"));
        }
        w().set_modified(w().temp_pdf("rotate"));
        QCOMPARE(w().status->text(), QString("Aperto: work_rotate.pdf — 2 pagine — modificato"));
        QVERIFY(requires_password(w().current_pdf));
        QCOMPARE(run_tool("qpdf", {QString("--password=") + PROTECTED_PASSWORD, "--check", w().current_pdf})
                     .exit_code,
                 0);

        // Save as copies the protected work file byte for byte and shows the copy unasked.
        const QByteArray work = contents(w().current_pdf);
        prompt().paths << path("out_copy.pdf");
        w().save_as_pdf();
        QCOMPARE(contents(path("out_copy.pdf")), work);
        QCOMPARE(w().current_pdf, path("out_copy.pdf"));
        QCOMPARE(w().viewer->page_count(), 2);

        // And the way back to the base needs no question either.
        w().reset_original();
        QCOMPARE(w().current_pdf, protected_pdf_path());
        QCOMPARE(w().viewer->page_count(), 2);
        for (const Shown& s : std::as_const(prompt().shown))
            QVERIFY(s.kind != "text");
    }

    void the_password_goes_with_its_document_data() {
        QTest::addColumn<QString>("next"); // what becomes current after the protected document
        QTest::newRow("another document opened") << "open";
        QTest::newRow("a merge") << "merge";
    }
    void the_password_goes_with_its_document() {
        QFETCH(QString, next);
        open_protected();
        if (next == "open") {
            open(plain);
        } else {
            prompt().path_lists << QStringList{plain, plain};
            prompt().paths << path("out_merged.pdf");
            w().merge_pdf();
        }
        QVERIFY(prompt().boxes().isEmpty());
        // The old document, pointed at again, no longer opens with a password kept for it.
        w().current_pdf = protected_pdf_path();
        QVERIFY_THROWS_EXCEPTION(engine::PasswordRequired, w().current_source().open());
        // Opened again, it is asked for again.
        open(protected_pdf_path(), {QString(PROTECTED_PASSWORD)});
        QCOMPARE(prompt().shown.last(), (Shown{"text", "Password del PDF", ASKED}));
        QCOMPARE(w().viewer->page_count(), 2);
    }

    void protect_makes_the_password_current() {
        open(plain);
        prompt().texts << QString("perché");
        prompt().paths << path("out_locked.pdf");
        w().protect_pdf();
        QCOMPARE(w().viewer->page_count(), 3);
        // A later operation reopens the encrypted base with the password just typed.
        const engine::Document doc = w().current_source().open();
        QCOMPARE(doc.page_count(), 3);
        prompt().paths << path("out_locked_small.pdf");
        w().compress_pdf();
        QCOMPARE(run_tool("qpdf", {"--password=perché", "--check", path("out_locked_small.pdf")}).exit_code,
                 0);
        QCOMPARE(prompt().secret_texts, QList<bool>{true});
    }

    void merge_asks_each_protected_source_once() {
        // The protected file is both first and last. Three texts are queued, the right one for it
        // and a wrong then a right one for other.pdf, so its second appearance must reuse the
        // password already given.
        prompt().path_lists << QStringList{protected_pdf_path(), plain, other, protected_pdf_path()};
        prompt().paths << path("out_joined.pdf");
        prompt().texts << QString(PROTECTED_PASSWORD) << QString("sbagliata") << QString("perché");
        prompt().answers << false; // the merged file is not to be protected
        w().merge_pdf();
        QList<Shown> asked;
        for (const Shown& s : std::as_const(prompt().shown))
            if (s.kind == "text")
                asked << s;
        QCOMPARE(asked, (QList<Shown>{{"text", "Password del PDF", ASKED},
                                      {"text", "Password del PDF",
                                       "Il file other.pdf è protetto.\nPassword di apertura:"},
                                      {"text", "Password del PDF",
                                       "La password non è corretta.\nPassword di apertura di other.pdf:"}}));
        QCOMPARE(prompt().secret_texts, (QList<bool>{true, true, true}));
        QVERIFY(prompt().boxes().isEmpty());
        // In source order: 300, 300 from the protected file, 400 to 402 from plain.pdf, the same
        // three from other.pdf, then 300, 300 again, which makes 2 + 3 + 3 + 2 = 10 pages. The
        // repeated source is merged twice though asked for once.
        QCOMPARE(page_widths(path("out_joined.pdf")),
                 (QList<int>{300, 300, 400, 401, 402, 400, 401, 402, 300, 300}));
        QVERIFY(!requires_password(path("out_joined.pdf")));
        QCOMPARE(w().current_pdf, path("out_joined.pdf"));
    }

    void merge_of_protected_files_asks_about_protection_data() {
        QTest::addColumn<bool>("protect");
        QTest::addColumn<QString>("typed"); // the password given for other.pdf
        QTest::newRow("Sì") << true << "perché";
        QTest::newRow("No") << false << "perché";
        QTest::newRow("Sì, opened with the owner password") << true << "proprietario";
    }
    void merge_of_protected_files_asks_about_protection() {
        QFETCH(bool, protect);
        QFETCH(QString, typed);
        // The prompt's answer is blanked where it is held once taken as a password.
        const bool owner_given = typed == "proprietario";
        const QString out = path(protect ? "out_protected_join.pdf" : "out_open_join.pdf");
        prompt().path_lists << QStringList{plain, other, protected_pdf_path()};
        prompt().paths << out;
        prompt().texts << typed << QString(PROTECTED_PASSWORD);
        prompt().answers << protect;
        w().merge_pdf();
        QVERIFY(prompt().boxes().isEmpty());
        // Asked once, naming the first protected source, whose password is the one offered.
        QList<Shown> questions;
        for (const Shown& s : std::as_const(prompt().shown))
            if (s.kind == "question")
                questions << s;
        QCOMPARE(questions,
                 (QList<Shown>{{"question", "Unisci PDF",
                                "Tra i PDF da unire ci sono file protetti da password. Proteggere il "
                                "PDF unito con la password di «other.pdf»?"}}));
        QCOMPARE(requires_password(out), protect);
        QCOMPARE(page_widths(out, protect ? "perché" : QString()),
                 (QList<int>{400, 401, 402, 400, 401, 402, 300, 300}));
        if (protect) {
            // The first source's opening password opens it, and is not its owner password; its
            // owner password is the owner's again only when it was the password given.
            const ToolRun shown = run_tool("qpdf", {"--show-encryption", "--password=perché", out});
            QVERIFY(shown.output.contains("Supplied password is user password"));
            QVERIFY(!shown.output.contains("Supplied password is owner password"));
            QCOMPARE(run_tool("qpdf", {"--show-encryption", "--password=proprietario", out})
                         .output.contains("Supplied password is owner password"),
                     owner_given);
            QCOMPARE(run_tool("qpdf", {"--password=perché", "--check", out}).exit_code, 0);
        }
        // The window reopens the merged file with the password it was protected with.
        QCOMPARE(w().current_pdf, out);
        QCOMPARE(w().current_source().open().page_count(), 8);
    }

    void merge_stops_when_a_password_is_cancelled() {
        // A document is open beforehand, so the test can see that an abandoned merge leaves it
        // current.
        open(plain);
        prompt().path_lists << QStringList{plain, protected_pdf_path()};
        prompt().paths << path("out_never.pdf");
        prompt().texts << std::nullopt;
        w().merge_pdf();
        QVERIFY(prompt().boxes().isEmpty());
        // Stopping at the second source must not leave a file with the pages of the first.
        QVERIFY(!QFile::exists(path("out_never.pdf")));
        QCOMPARE(w().current_pdf, plain);
    }

    // Pictures made into a PDF are a document of their own, which no password opens: the
    // password of the protected document shown before them is no longer kept.
    void images_to_pdf_lets_the_previous_password_go() {
        open_protected();
        const QString picture = path("out_picture.png");
        QImage image(30, 30, QImage::Format_RGB888);
        image.fill(Qt::blue);
        QVERIFY(image.save(picture));
        prompt().path_lists << QStringList{picture};
        prompt().paths << path("out_pictures.pdf");
        w().images_to_pdf();
        QVERIFY(prompt().boxes().isEmpty());
        QCOMPARE(w().current_pdf, path("out_pictures.pdf"));
        QCOMPARE(w().viewer->page_count(), 1);
        QVERIFY(w().current_source().password().empty());
    }
};

ZELKORA_WINDOW_TEST_MAIN(ProtectedDocumentsTest)
#include "test_protected_documents.moc"
