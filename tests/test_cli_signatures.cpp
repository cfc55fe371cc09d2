// zelkora-pdf sign and verify as users run them, from an installed tree: the passwords and the PIN
// from files and the environment only, a visible signature pdfsig accepts, a tampered file, the
// exit statuses, and the refusals that write nothing.

#include "tests/support/installed_cli.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/signing_identities.h"
#include "tests/support/tool_run.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that can't be opened gives an empty array, just as an empty file does, so callers can't
// tell the two apart.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Closing happens when the QFile goes out of scope, so the bytes are on disk before a child
// process is started to read them. A failed QVERIFY here marks the test failed but returns only
// from this helper.
void write_text(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

// Qt Test runs initTestCase first, and the other slots share the identities, the unsigned two-page
// source and the password file it makes. Each slot writes its outputs into the same temporary
// folder, so their names must stay distinct.
class CliSignaturesTest : public QObject {
    Q_OBJECT
    SigningIdentities ids;
    QTemporaryDir dir;
    QString plain, password_file;

    // The environment with `store` as the only trusted authorities.
    QProcessEnvironment trusting(const QString& store) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("SSL_CERT_FILE", store);
        // OpenSSL looks in a folder of certificates as well as in a file. Pointing it at a folder
        // that doesn't exist keeps the system's own authorities out of the result.
        environment.insert("SSL_CERT_DIR", dir.filePath("no-such-folder"));
        // A password inherited from the developer's shell would let the "no password given" row
        // find one.
        environment.remove("ZELKORA_P12_PASSWORD");
        return environment;
    }

private slots:
    void initTestCase() {
        QVERIFY(ids.make());
        plain = dir.filePath("contratto.pdf");
        write_pdf(plain, pages_of(2));
        password_file = dir.filePath("p12.txt");
        // The file ends in a newline, as an editor would leave it, so signing succeeds only if the
        // line end isn't taken as part of the password.
        write_text(password_file, QByteArray(SigningIdentities::P12_PASSWORD) + "\n");
    }

    void sign_and_verify() {
        const QString once = dir.filePath("firmato.pdf"), twice = dir.filePath("firmato2.pdf");
        CliRun run =
            run_cli({"sign", plain, "--p12", ids.p12, "--p12-password-file", password_file, "--reason",
                     "Accettazione", "--location", "Milano", "--visible", "2,72,600,220,60", "-o", once},
                    trusting(ids.authority));
        QVERIFY2(run.status == 0, qPrintable(run.err));
        // Signing must append to the source and leave its bytes untouched; the second signature
        // below relies on the same rule to keep the first one valid.
        QVERIFY(contents(once).startsWith(contents(plain)));
        // With -nocert pdfsig checks the signature but not the certificate, so the test authority
        // needn't be known to it; trust is left to the tool's own verify.
        const QString report = run_tool("pdfsig", {"-nocert", once}).output;
        QVERIFY2(report.contains("Signature Validation: Signature is Valid."), qPrintable(report));
        QVERIFY2(report.contains("Total document signed"), qPrintable(report));
        QVERIFY2(report.contains("Signature Type: ETSI.CAdES.detached"), qPrintable(report));

        run = run_cli({"verify", once}, trusting(ids.authority));
        QCOMPARE(run.status, 0);
        // The text stops before the date, which changes with every run.
        QVERIFY2(run.out.startsWith("FirmaDigitale1: Firmato da Mario Rossi il "), qPrintable(run.out));
        QVERIFY2(run.out.trimmed().endsWith("— firma valida; documento intero"), qPrintable(run.out));

        // The certificate's password from the environment; a second signature keeps the first.
        QProcessEnvironment environment = trusting(ids.authority);
        // This has to come after trusting(), which removes the variable.
        environment.insert("ZELKORA_P12_PASSWORD", SigningIdentities::P12_PASSWORD);
        run = run_cli({"sign", once, "--p12", ids.ec_p12, "-o", twice}, environment);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        run = run_cli({"verify", twice}, trusting(ids.authority));
        QCOMPARE(run.status, 0);
        const QStringList lines = run.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        // The second signing added bytes after the first signature's revision, so the first now
        // covers only part of the file and the second covers it all.
        QVERIFY2(lines[0].contains("firma valida; revisione fino al byte"), qPrintable(run.out));
        QVERIFY2(lines[1].contains("Anna Bianchi") && lines[1].endsWith("documento intero"),
                 qPrintable(run.out));

        // Untrusted: exit 1, with the reason.
        run = run_cli({"verify", once}, trusting(ids.empty_store));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.out.contains("— certificato non attendibile ("), qPrintable(run.out));

        // A byte changed after signing.
        QByteArray bytes = contents(once);
        const qsizetype at = bytes.indexOf("Pagina 1");
        QVERIFY(at > 0);
        // "Pagina 1" has its digit at offset 7, so a match at 500 changes byte 507 from '1' to
        // '9'. The length stays the same, which keeps every offset in the file and the signed
        // ranges in place.
        bytes[at + 7] = '9';
        const QString tampered = dir.filePath("manomesso.pdf");
        write_text(tampered, bytes);
        run = run_cli({"verify", tampered}, trusting(ids.authority));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.out.contains("— firma non valida: il documento è stato modificato dopo la firma"),
                 qPrintable(run.out));
        QVERIFY(!run_tool("pdfsig", {"-nocert", tampered}).output.contains("Signature is Valid"));

        // An unsigned document also ends with status 1, but its message goes to standard output.
        run = run_cli({"verify", plain});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QString("nessuna firma\n"));
    }

    void token_signs() {
        SoftToken token;
        QString problem;
        QVERIFY2(token.make(ids, problem), qPrintable(problem));
        const QString pin = dir.filePath("pin.txt"), out = dir.filePath("carta.pdf");
        write_text(pin, SoftToken::PIN);
        QProcessEnvironment environment = trusting(ids.authority);
        // SoftHSM finds its tokens through this variable, so the value is read once the token is
        // made and handed to the signing process. The verify run below isn't given it explicitly.
        environment.insert("SOFTHSM2_CONF", qEnvironmentVariable("SOFTHSM2_CONF"));
        CliRun run = run_cli({"sign", plain, "--pkcs11-module", token.module, "--pin-file", pin,
                              "--key-label", SoftToken::LABEL, "-o", out},
                             environment);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        run = run_cli({"verify", out}, trusting(ids.authority));
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.contains("Mario Rossi"));
    }

    // Words in capitals stand for paths that the test puts in before the run. In these rows,
    // status 2 goes with options that are missing, conflicting or malformed, and status 1 with a
    // certificate, password or module that fails when used.
    void refusals_write_nothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << QStringList{"--p12", "ROSSI", "--p12-password-file", "WRONG"} << 1
                                        << "password del certificato errata";
        QTest::newRow("corrupt p12") << QStringList{"--p12", "CORRUPT", "--p12-password-file", "RIGHT"} << 1
                                     << "non è un certificato PKCS#12";
        QTest::newRow("expired") << QStringList{"--p12", "EXPIRED", "--p12-password-file", "RIGHT"} << 1
                                 << "non è valido in questo momento";
        QTest::newRow("no password given") << QStringList{"--p12", "ROSSI"} << 2 << "--p12-password-file";
        // The module needn't exist: giving both sources is refused with 2, while a missing module
        // alone gives 1.
        QTest::newRow("both sources")
            << QStringList{"--p12", "ROSSI", "--pkcs11-module", "x.so"} << 2 << "uno dei due";
        QTest::newRow("bad --visible")
            << QStringList{"--p12", "ROSSI", "--p12-password-file", "RIGHT", "--visible", "9,1,1,10,10"} << 2
            << "--visible";
        QTest::newRow("missing module")
            << QStringList{"--pkcs11-module", "/nessuno.so", "--pin-file", "RIGHT"} << 1 << "non esiste";
    }
    void refusals_write_nothing() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString wrong = dir.filePath("wrong.txt"), out = dir.filePath("rifiutato.pdf");
        write_text(wrong, "sbagliata\n");
        // Replacement is case-sensitive, works on parts of strings and runs in sequence, so a path
        // put in by one step must not contain a capitalised word that a later step replaces.
        arguments.replaceInStrings("ROSSI", ids.p12);
        arguments.replaceInStrings("CORRUPT", ids.corrupt_p12);
        arguments.replaceInStrings("EXPIRED", ids.expired_p12);
        arguments.replaceInStrings("WRONG", wrong);
        arguments.replaceInStrings("RIGHT", password_file);
        const CliRun run =
            run_cli(QStringList{"sign", plain} + arguments + QStringList{"-o", out}, trusting(ids.authority));
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // All rows share this output name, so a file left by one row would also fail the rows
        // after it.
        QVERIFY(!QFile::exists(out));
    }
};

QTEST_GUILESS_MAIN(CliSignaturesTest)
#include "test_cli_signatures.moc"
