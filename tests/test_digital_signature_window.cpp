// "Firma digitale…" and "Firma digitale con smart card…" in the window: the certificate, its
// password or the card's PIN asked hidden, the options, the placement of a visible signature, the
// signed copy shown as the new base with its signature reported valid in the bar over the page
// view; a tampered file's bar; the refusals under "Errore firma digitale", nothing written.

#include "app/app_settings.h"
#include "app/constants.h"
#include "app/main_window.h"
#include "ops/dialogs/digital_sign_dialog.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/signing_identities.h"
#include "tests/support/tool_run.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "tests/support/work_wait.h"
#include "view/signature_bar.h"

#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QtTest>

namespace {

// These tests drive the two signing operations of the main window from start to finish, with the
// user's part scripted. Each test queues its answers in prompt() (paths, texts, dialogs, choices)
// before it calls the operation, which takes them while it runs; afterwards the test reads what
// was shown, the document now current and the bytes on disk. The certificates and the unsigned
// document are made once in initTestCase and shared. Clearing prompt().shown after opening a
// document keeps the opening's own prompts out of the later checks.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString TITLE = QStringLiteral("Errore firma digitale");

} // namespace

class DigitalSignatureWindowTest : public WindowTest {
    Q_OBJECT
    SigningIdentities ids;
    // Written once in initTestCase and then only read: the signed copies go to other names, so
    // comparing their bytes with this file stays meaningful in every order of tests.
    QString plain;

    // The option dialog's answer.
    void choose(const DigitalSignChoices& choices) {
        // The choices are captured by value because the answer runs later, inside the signing
        // call, when the argument of choose() may be gone.
        prompt().dialogs << [choices](QDialog& dialog) {
            // The cast is unchecked, so this answer must be queued at the place in the order where
            // the option dialog comes up.
            static_cast<DigitalSignDialog&>(dialog).set_options(choices);
            return int(QDialog::Accepted);
        };
    }

    // The bar's lines once the document on show has been checked (none when that takes too long).
    QStringList bar_lines() {
        view::SignatureBar* bar = w().signature_bar;
        // The path is compared as well as the checks, so that results left from the document shown
        // before are not taken for this one's.
        if (!QTest::qWaitFor([&] { return bar->path() == w().current_pdf && !bar->checks().empty(); },
                             WORK_WAIT_MS))
            return {};
        QStringList lines;
        for (int i = 0; i < int(bar->checks().size()); ++i)
            lines << bar->line_text(i);
        return lines;
    }

private slots:
    void initTestCase() {
        QVERIFY(ids.make());
        plain = path("contratto.pdf");
        write_pdf(plain, pages_of(2));
        // OpenSSL reads these two variables for its default trust store. The test authority
        // becomes the trusted root, and the folder that does not exist keeps the machine's own
        // certificates from affecting the result. Both are set before any document is opened.
        qputenv("SSL_CERT_FILE", QFile::encodeName(ids.authority));
        qputenv("SSL_CERT_DIR", QFile::encodeName(path("no-such-folder")));
    }

    void signs_with_a_certificate_file_data() {
        QTest::addColumn<bool>("visible");
        QTest::newRow("invisible") << false;
        QTest::newRow("visible text block") << true;
    }
    void signs_with_a_certificate_file() {
        QFETCH(bool, visible);
        open_through_window(*f, plain);
        prompt().shown.clear();
        const QString target = path(visible ? "visibile_firmato.pdf" : "contratto_firmato.pdf");
        // Answers are taken in the order of the questions: the certificate to open first, then
        // where to save the copy.
        prompt().paths << ids.p12 << target;
        prompt().texts << QString(SigningIdentities::P12_PASSWORD);
        choose({"Approvazione", "Roma", visible, 2, false});
        // A visible signature brings up a second dialog, for its placement, after the options. It
        // is accepted as it stands, so this answer must be queued after the one from choose().
        if (visible)
            prompt().dialogs << [](QDialog&) { return int(QDialog::Accepted); };
        w().digital_sign_pdf();
        QCOMPARE(prompt().boxes(), QList<Shown>{});
        QCOMPARE(prompt().unanswered, QStringList{});
        // One entry, and true: a single text was asked for, the certificate's password, and its
        // input was hidden.
        QCOMPARE(prompt().secret_texts, QList<bool>{true});
        QCOMPARE(prompt().shown.first().kind, QString("open_file"));
        QCOMPARE(prompt().shown.first().title, QString("Scegli il certificato"));
        // The copy's name follows the document's.
        const Shown save = *std::find_if(prompt().shown.begin(), prompt().shown.end(),
                                         [](const Shown& s) { return s.kind == "save_file"; });
        // The suggestion is the same in both rows, although the visible row then saves as
        // visibile_firmato.pdf: it comes from the document's name, not from the answer.
        QCOMPARE(save.text, QString("contratto_firmato.pdf"));
        QCOMPARE(w().current_pdf, target);
        QCOMPARE(w().original_pdf, target);
        QVERIFY(!w().dirty);
        // Signing appends to the file as an incremental update, so the original bytes must remain
        // as an unchanged prefix.
        QVERIFY(contents(target).startsWith(contents(plain)));
        // A second opinion from outside the program. With -nocert pdfsig checks the signature but
        // not the certificate's chain, which the bar's own verdict covers.
        const QString report = run_tool("pdfsig", {"-nocert", target}).output;
        QVERIFY2(report.contains("Signature Validation: Signature is Valid."), qPrintable(report));
        const QStringList lines = bar_lines();
        QCOMPARE(lines.size(), 1);
        // The date of signing stands between the two fixed parts, so the line is checked by its
        // start and its end.
        QVERIFY2(lines[0].startsWith("Firmato da Mario Rossi il "), qPrintable(lines[0]));
        QVERIFY2(lines[0].endsWith(" — firma valida"), qPrintable(lines[0]));
        QVERIFY(w().signature_bar->isVisible());

        // A click on the line shows the details.
        w().signature_bar->findChild<QPushButton*>("signature_line_0")->click();
        QCOMPARE(prompt().boxes().size(), 1);
        QCOMPARE(prompt().boxes()[0].title, QString("Dettagli della firma"));
        QVERIFY(prompt().boxes()[0].text.contains("Copre l'intero documento"));
        QVERIFY(prompt().boxes()[0].text.contains("Motivo: Approvazione"));
    }

    // A signature vouches for a file: edits on show are saved first or, as here, let go of, and the
    // user's own document is signed.
    void unsaved_edits_are_asked_about() {
        open_through_window(*f, plain);
        edit_into_work_file(w(), plain);
        QVERIFY(w().dirty);
        prompt().shown.clear();
        prompt().save_choices << SaveChoice::Discard;
        const QString target = path("base_firmato.pdf");
        prompt().paths << ids.p12 << target;
        prompt().texts << QString(SigningIdentities::P12_PASSWORD);
        choose({});
        w().digital_sign_pdf();
        QCOMPARE(prompt().shown.first().kind, QString("save_changes"));
        QCOMPARE(prompt().boxes(), QList<Shown>{});
        QCOMPARE(w().current_pdf, target);
        QVERIFY(!w().dirty);
        // The signed copy begins with the bytes of the base document, which shows that the
        // discarded work file was not what got signed.
        QVERIFY(contents(target).startsWith(contents(plain)));
    }

    // A protected document is signed and stays protected: the signed copy is shown, opened with
    // the password the window kept, and its signature holds.
    void protected_document_is_signed() {
        const QString locked = path("protetto.pdf");
        // "apri" is the password that opens the document and "padrone" the owner's, which the
        // window is never given.
        QCOMPARE(qpdf_encrypt(plain, locked, "apri", "padrone", "aes-256").exit_code, 0);
        prompt().paths << locked;
        prompt().texts << QString("apri");
        w().open_pdf();
        QCOMPARE(w().current_pdf, locked);
        prompt().shown.clear();
        const QString target = path("protetto_firmato.pdf");
        prompt().paths << ids.p12 << target;
        // Only the certificate's password is queued: the document's own must come from what the
        // window kept when it opened the file.
        prompt().texts << QString(SigningIdentities::P12_PASSWORD);
        choose({});
        w().digital_sign_pdf();
        QCOMPARE(prompt().boxes(), QList<Shown>{});
        QCOMPARE(w().current_pdf, target);
        QVERIFY(requires_password(target));
        QVERIFY(contents(target).startsWith(contents(locked)));
        // value(0) gives an empty string when the bar's wait runs out, so the check fails instead
        // of reading past the list.
        QVERIFY(bar_lines().value(0).endsWith(" — firma valida"));
    }

    void signs_with_a_smart_card() {
        SoftToken token;
        QString problem;
        QVERIFY2(token.make(ids, problem), qPrintable(problem));
        // The module's path is read from the settings, so it has to be stored before the signing
        // call.
        AppSettings().setValue(PKCS11_MODULE_SETTING, token.module);
        open_through_window(*f, plain);
        prompt().shown.clear();
        const QString target = path("carta_firmato.pdf");
        prompt().texts << QString(SoftToken::PIN);
        choose({});
        // One path only: with a card there is no certificate file to choose, just the place to
        // save.
        prompt().paths << target;
        w().digital_sign_with_card();
        QCOMPARE(prompt().boxes(), QList<Shown>{});
        QCOMPARE(prompt().secret_texts, QList<bool>{true});
        QCOMPARE(w().current_pdf, target);
        QVERIFY(bar_lines().value(0).endsWith(" — firma valida"));
    }

    void tampered_file_shows_it() {
        const QString once = path("da_manomettere.pdf");
        open_through_window(*f, plain);
        prompt().paths << ids.p12 << once;
        prompt().texts << QString(SigningIdentities::P12_PASSWORD);
        choose({});
        w().digital_sign_pdf();
        QCOMPARE(w().current_pdf, once);
        QByteArray bytes = contents(once);
        // "Pagina " is seven characters, so this turns the digit of "Pagina 1" into 8. The length
        // stays the same and the file's offsets still hold; only the signed content differs.
        bytes[bytes.indexOf("Pagina 1") + 7] = '8';
        const QString tampered = path("manomesso.pdf");
        QFile file(tampered);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        open_through_window(*f, tampered);
        // The part before the first dash names the signer and the date; section 1 onwards is the
        // verdict.
        QCOMPARE(bar_lines().value(0).section(" — ", 1),
                 QString("firma non valida: il documento è stato modificato dopo la firma"));
    }

    void refusals_write_nothing_data() {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wrong password") << "rossi"
                                        << "sbagliata"
                                        << "password del certificato errata";
        // This row and the next give the right password, so that the refusal comes from the file
        // itself.
        QTest::newRow("corrupt certificate")
            << "rotto" << SigningIdentities::P12_PASSWORD << "non è un certificato PKCS#12";
        QTest::newRow("no private key")
            << "senza_chiave" << SigningIdentities::P12_PASSWORD << "non contiene la chiave privata";
    }
    void refusals_write_nothing() {
        QFETCH(QString, certificate);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        open_through_window(*f, plain);
        prompt().shown.clear();
        // No target and no option dialog are queued: the refusal has to come before either is
        // asked for.
        prompt().paths << ids.file(certificate + ".p12");
        prompt().texts << password;
        w().digital_sign_pdf();
        QCOMPARE(prompt().boxes().size(), 1);
        QCOMPARE(prompt().boxes()[0].kind, QString("critical"));
        QCOMPARE(prompt().boxes()[0].title, TITLE);
        QVERIFY2(prompt().boxes()[0].text.contains(expected), qPrintable(prompt().boxes()[0].text));
        QCOMPARE(w().current_pdf, plain);
    }

    void expired_certificate_asks() {
        open_through_window(*f, plain);
        prompt().shown.clear();
        prompt().paths << ids.expired_p12;
        prompt().texts << QString(SigningIdentities::P12_PASSWORD);
        prompt().answers << false;
        w().digital_sign_pdf();
        // The question is the last thing shown, so declining it ends the operation without asking
        // where to save.
        QCOMPARE(prompt().shown.last().kind, QString("question"));
        QVERIFY(prompt().shown.last().text.contains("Carlo Scaduto non è valido in questo momento"));
        QVERIFY(prompt().shown.last().text.endsWith("Firmare comunque?"));
        QCOMPARE(w().current_pdf, plain);
    }

    void missing_card_is_reported() {
        SoftToken token;
        QString problem;
        QVERIFY2(token.make_empty(problem), qPrintable(problem));
        AppSettings().setValue(PKCS11_MODULE_SETTING, token.module);
        open_through_window(*f, plain);
        prompt().shown.clear();
        prompt().texts << QString(SoftToken::PIN);
        w().digital_sign_with_card();
        // The text is compared with itself, so this line checks that there is one box, its kind
        // and its title; the message is checked below. With no box, value(0) yields an empty one
        // and the comparison fails cleanly.
        QCOMPARE(prompt().boxes(), (QList<Shown>{{"critical", TITLE, prompt().boxes().value(0).text}}));
        QVERIFY(prompt().boxes()[0].text.contains("nessuna smart card inserita nel lettore"));
    }

    // The other tests call the operations directly, so this one alone looks for their entries in
    // the File menu.
    void menu_entries() {
        QVERIFY(menu_entry(w(), "File", "Firma digitale…"));
        QVERIFY(menu_entry(w(), "File", "Firma digitale con smart card…"));
    }
};

ZELKORA_WINDOW_TEST_MAIN(DigitalSignatureWindowTest)
#include "test_digital_signature_window.moc"
