// Passwords that other programs agree with: files this program encrypts open in qpdf and poppler
// with their password, and files qpdf encrypts, by every method it offers, open here with theirs.

#include "engine/document.h"
#include "engine/error.h"
#include "ops/protect.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pdf_tools.h"

#include <QTemporaryDir>
#include <QtTest>

// Two data-driven tests start from one unencrypted two-page PDF, written once before either runs
// into a temporary directory. One encrypts it with ops::protect_document and judges the result by
// the exit codes and printed reports of command-line tools. The other has qpdf do the encrypting,
// then takes engine::Document through a refused password, an accepted one and a rendered page.
// Within each test every data row writes to the same file name, so a row must produce its own file
// before checking it.
class PasswordInteropTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString plain;

private slots:
    void initTestCase() {
        plain = dir.filePath("plain.pdf");
        write_pdf(plain, pages_from_width(2, 300));
    }

    void ours_open_elsewhere_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("ascii") << "segreto";
        // The é is two bytes in UTF-8 but one in Latin-1, so this row fails if the two sides
        // encode the password differently.
        QTest::newRow("non-ascii") << "perché";
        // If protection trimmed its input, the tools would be refused, since they are passed all
        // three blanks.
        QTest::newRow("blanks only, kept as typed") << "   ";
    }
    void ours_open_elsewhere() {
        QFETCH(QString, password);
        const QString out = dir.filePath("ours.pdf");
        engine::Document doc = engine::Document::open(plain);
        ops::protect_document(doc, engine::Secret(password), out);

        QVERIFY(requires_password(out));
        const ToolRun check = run_tool("qpdf", {"--password=" + password, "--check", out});
        QVERIFY2(check.exit_code == 0, qPrintable(check.output));
        // A wrong password has to fail, or the success above could come from a file that was never
        // encrypted.
        QVERIFY(run_tool("qpdf", {"--password=sbagliata", "--check", out}).exit_code != 0);
        const ToolRun info = run_tool("pdfinfo", {"-upw", password, out});
        QVERIFY2(info.exit_code == 0, qPrintable(info.output));
        QVERIFY(info.output.contains(QRegularExpression("Pages:\\s+2")));
        // With no password at all the file must stay shut, which an owner password alone would not
        // ensure.
        QVERIFY(run_tool("pdfinfo", {out}).exit_code != 0);
        // poppler also unlocks with it as the owner password.
        QCOMPARE(run_tool("pdfinfo", {"-opw", password, out}).exit_code, 0);

        // AES-256, and of the user's permissions only extraction for accessibility.
        const ToolRun shown = run_tool("qpdf", {"--password=" + password, "--show-encryption", out});
        QVERIFY2(shown.output.contains("R = 6"), qPrintable(shown.output));
        QVERIFY(shown.output.contains("extract for accessibility: allowed"));
        // Each phrase includes its "not allowed" ending, so a permission reported as allowed fails
        // and the message names it.
        for (const char* withheld :
             {"extract for any purpose: not allowed", "print low resolution: not allowed",
              "print high resolution: not allowed", "modify document assembly: not allowed",
              "modify forms: not allowed", "modify annotations: not allowed", "modify other: not allowed"})
            QVERIFY2(shown.output.contains(withheld), withheld);
        QVERIFY(shown.output.contains("stream encryption method: AESv3"));
        // Not only the password check: the page contents decrypt too.
        QCOMPARE(QProcess::execute("pdftotext", {"-upw", password, out, dir.filePath("ours.txt")}), 0);
    }

    void theirs_open_here_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("as_owner"); // typed password is the owner's, the user's is another
        // Four methods, two passwords and two roles give 16 rows.
        for (const char* method : {"rc4-40", "rc4-128", "aes-128", "aes-256"})
            for (const char* password : {"segreto", "perché"})
                for (bool owner : {false, true})
                    QTest::addRow("%s, %s, %s password", method, password, owner ? "owner" : "user")
                        << method << QString::fromUtf8(password) << owner;
    }
    void theirs_open_here() {
        QFETCH(QString, method);
        QFETCH(QString, password);
        QFETCH(bool, as_owner);
        const QString out = dir.filePath("theirs.pdf");
        // For "segreto" as owner, qpdf gets user "utente" and owner "segreto", so only the owner
        // role can unlock the file; otherwise the owner is "proprietario" and only the user role
        // fits.
        const QString user = as_owner ? "utente" : password;
        const QString owner = as_owner ? password : "proprietario";
        const ToolRun made = qpdf_encrypt(plain, out, user, owner, method);
        QVERIFY2(made.exit_code == 0, qPrintable(made.output));

        engine::Document doc = engine::Document::open(out);
        QVERIFY(doc.needs_password());
        // The wrong password goes first: the document must stay locked after it, yet still accept
        // the right one.
        QVERIFY(!doc.authenticate(engine::Secret("sbagliata")));
        QVERIFY_THROWS_EXCEPTION(engine::PasswordRequired, doc.page_count());
        QVERIFY(doc.authenticate(engine::Secret(password)));
        QCOMPARE(doc.page_count(), 2);
        QVERIFY(!doc.render_page(1, 0.5).isNull());
    }
};

QTEST_GUILESS_MAIN(PasswordInteropTest)
#include "test_password_interop.moc"
