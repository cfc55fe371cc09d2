// Digital signatures made by the engine, read back by poppler's pdfsig and OpenSSL's own CMS
// verification, and the engine's check of the signatures of a document, including files whose
// signature dictionaries lie.

#include "engine/document.h"
#include "engine/error.h"
#include "engine/replace_file.h"
#include "engine/signing.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/signing_identities.h"
#include "tests/support/tool_run.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that cannot be opened reads as an empty array, the same as a file with nothing in it.
QByteArray read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening with WriteOnly alone truncates, so a test may write the same path again and no tail of
// the longer, older content stays behind. Returns void because QVERIFY and QCOMPARE leave a
// function with a bare return.
void write_all(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Signs `source` into `target` with the key, invisibly unless `look` says otherwise.
void sign_file(const QString& source, const QString& target, const engine::SigningKey& key,
               const engine::SignatureLook& look = {}, const QString& password = {}) {
    // An engine::Error from any step here passes through to the caller, and
    // damaged_document_is_refused relies on that. The throw also skips commit().
    engine::Document doc = engine::Document::open(source);
    // A protected source has to be unlocked before sign_document works on it. The empty default
    // password stands for an unprotected source and skips the step.
    if (!password.isEmpty())
        QVERIFY(doc.authenticate(engine::Secret(password)));
    engine::SigningRequest request;
    // Fixed texts that the tests expect to read back through check_signatures, so a change here
    // must be made in their comparisons too.
    request.reason = "Approvazione";
    request.location = "Roma";
    request.look = look;
    engine::ReplacementFile out(target);
    engine::sign_document(doc, key, request, out);
    out.commit();
}

// Opens the file afresh, so the verdicts come from the bytes on disk and not from a document still
// in memory after signing. The checks come back in the order the tests index them: in a file
// signed twice, [0] is the older signature.
std::vector<engine::SignatureCheck> checks_of(const QString& path, const QString& password = {}) {
    engine::Document doc = engine::Document::open(path);
    if (!password.isEmpty())
        doc.authenticate(engine::Secret(password));
    return engine::check_signatures(doc);
}

// Trusts `store` (a PEM file of authorities) for the checks that follow.
void trust(const QString& store) {
    // OpenSSL takes its default authorities from these two variables. Both are set: the file names
    // the store to use, and the folder that does not exist keeps the system's own certificates
    // out. The setting belongs to the whole process and lasts until the next call, so each test
    // that judges a status calls trust() itself before checks_of().
    qputenv("SSL_CERT_FILE", QFile::encodeName(store));
    qputenv("SSL_CERT_DIR", QFile::encodeName(QFileInfo(store).absolutePath() + "/no-such-folder"));
}

} // namespace

// Signs small PDFs and judges the results in two ways: with outside tools, pdfsig and openssl, and
// with the engine's own check_signatures. The identities and the unsigned `plain` file are made
// once and shared by the tests, which read `plain` but write their output under other names in
// `dir`. The trusted store is shared too, through the environment, so no test should count on what
// an earlier one left there.
class DigitalSignaturesTest : public QObject {
    Q_OBJECT
    SigningIdentities ids;
    // Deleted with its content when the test object goes, so the tests leave their files without
    // cleaning up.
    QTemporaryDir dir;
    QString plain;

    QString path(const QString& name) const { return dir.filePath(name); }
    // The RSA identity, read from disk again at each call. Tests that need the elliptic-curve or
    // the expired one call from_p12 themselves.
    engine::SigningKey rossi() const {
        return engine::SigningKey::from_p12(ids.p12, engine::Secret(SigningIdentities::P12_PASSWORD));
    }

    // pdfsig's report of `file`, with its own trust store left out (it reads NSS's, not ours).
    QString pdfsig(const QString& file) { return run_tool("pdfsig", {"-nocert", file}).output; }

    // OpenSSL's own verification of the last signature's CMS over the bytes it signs, against
    // the test's authority.
    void openssl_verifies(const QString& file) {
        // The signature is detached: the CMS does not hold the signed bytes, so they are written
        // to a second file and handed over with -content.
        const SignedParts parts = last_signature(read_all(file));
        QVERIFY(!parts.cms.isEmpty());
        write_all(path("sig.der"), parts.cms);
        write_all(path("signed.bin"), parts.content);
        // -binary stops openssl from translating line ends, which would change the digest of a
        // PDF. -purpose any accepts a signer certificate that was not issued for S/MIME mail. The
        // verified content goes to /dev/null, since only the exit code and the messages matter.
        const ToolRun run = run_tool("openssl", {"cms", "-verify", "-binary", "-inform", "DER", "-in",
                                                 path("sig.der"), "-content", path("signed.bin"), "-CAfile",
                                                 ids.authority, "-purpose", "any", "-out", "/dev/null"});
        QVERIFY2(run.exit_code == 0, qPrintable(run.output));
        // The exit code above says nothing about which attributes were signed, so the structure is
        // printed as text and searched for them.
        const ToolRun printed =
            run_tool("openssl", {"cms", "-cmsout", "-print", "-inform", "DER", "-in", path("sig.der")});
        // PAdES B-B: the ESS signing-certificate-v2 attribute, no signing time, the chain included.
        QVERIFY(printed.output.contains("id-smime-aa-signingCertificateV2"));
        QVERIFY(!printed.output.contains("signingTime"));
        QVERIFY(printed.output.contains("Zelkora Prova Intermedia"));
    }

private slots:
    // Qt Test runs this once before the other slots and skips them all if it fails, so they can
    // take the identities and `plain` as given.
    void initTestCase() {
        QVERIFY(ids.make());
        plain = path("plain.pdf");
        write_pdf(plain, pages_of(3, 400, 500));
    }

    // Qt Test pairs this with the slot of the same name without _data. The request built by
    // sign_file names no digest, so the last but one column checks what the engine picks for each
    // kind of key: SHA-256 for the RSA one, SHA-384 for the P-384 one.
    void signed_file_is_valid_for_every_reader_data() {
        QTest::addColumn<QString>("p12");
        QTest::addColumn<QString>("signer");
        QTest::addColumn<QString>("digest");
        QTest::addColumn<bool>("visible");
        QTest::newRow("RSA, invisible") << QString("rsa") << "Mario Rossi"
                                        << "SHA-256" << false;
        QTest::newRow("EC P-384, visible") << QString("ec") << "Anna Bianchi"
                                           << "SHA-384" << true;
    }
    void signed_file_is_valid_for_every_reader() {
        QFETCH(QString, p12);
        QFETCH(QString, signer);
        QFETCH(QString, digest);
        QFETCH(bool, visible);
        const engine::SigningKey key = engine::SigningKey::from_p12(
            p12 == "rsa" ? ids.p12 : ids.ec_p12, engine::Secret(SigningIdentities::P12_PASSWORD));
        QCOMPARE(key.facts().name, signer);
        engine::SignatureLook look;
        if (visible) {
            look.page = 1;
            // Fits the 400 by 500 page made in initTestCase: it reaches 50 + 200 = 250 across and
            // 60 + 60 = 120 along the height. The invisible row leaves `look` at its defaults.
            look.rect = QRectF(50, 60, 200, 60);
            look.text = "Firmato digitalmente da " + signer;
        }
        const QString out = path("signed_" + p12 + ".pdf");
        sign_file(plain, out, key, look);

        // An incremental update: the input's exact bytes come first.
        const QByteArray input = read_all(plain);
        // The size check goes with the prefix check: an unchanged copy of the input would pass the
        // first alone.
        QVERIFY(read_all(out).startsWith(input));
        QVERIFY(read_all(out).size() > input.size());

        const QString report = pdfsig(out);
        QVERIFY2(report.contains("Signature Validation: Signature is Valid."), qPrintable(report));
        QVERIFY2(report.contains("Signer Certificate Common Name: " + signer), qPrintable(report));
        QVERIFY2(report.contains("Total document signed"), qPrintable(report));
        QVERIFY2(report.contains("Signature Type: ETSI.CAdES.detached"), qPrintable(report));
        openssl_verifies(out);

        // Must come before checks_of(), which gives Valid only when the signer's chain ends in an
        // authority of this store.
        trust(ids.authority);
        std::vector<engine::SignatureCheck> checks = checks_of(out);
        QCOMPARE(checks.size(), size_t(1));
        QCOMPARE(checks[0].status, engine::SignatureCheck::Status::Valid);
        QCOMPARE(checks[0].signer, signer);
        QCOMPARE(checks[0].digest, digest);
        QCOMPARE(checks[0].reason, QString("Approvazione"));
        QCOMPARE(checks[0].location, QString("Roma"));
        QVERIFY(checks[0].whole_document);
        QVERIFY(checks[0].time.isValid());
        QCOMPARE(engine::status_words(checks[0]), QString("firma valida"));

        // The same file, its authority unknown to the system.
        trust(ids.empty_store);
        checks = checks_of(out);
        // Untrusted is kept apart from Modified: the bytes and the signature still agree, and only
        // the chain leads to no known authority. `problem` must then carry an explanation.
        QCOMPARE(checks[0].status, engine::SignatureCheck::Status::Untrusted);
        QCOMPARE(engine::status_words(checks[0]), QString("certificato non attendibile"));
        QVERIFY(!checks[0].problem.isEmpty());
    }

    void second_signature_keeps_the_first() {
        const QString once = path("once.pdf"), twice = path("twice.pdf");
        sign_file(plain, once, rossi());
        sign_file(once, twice,
                  engine::SigningKey::from_p12(ids.ec_p12, engine::Secret(SigningIdentities::P12_PASSWORD)));
        // The first signature survives only if the second is appended: rewriting any byte of
        // once.pdf would break the digest it covers.
        QVERIFY(read_all(twice).startsWith(read_all(once)));
        trust(ids.authority);
        const std::vector<engine::SignatureCheck> checks = checks_of(twice);
        QCOMPARE(checks.size(), size_t(2));
        QCOMPARE(checks[0].status, engine::SignatureCheck::Status::Valid);
        QCOMPARE(checks[1].status, engine::SignatureCheck::Status::Valid);
        // The first signature stays valid but no longer reaches the end of the file, as the second
        // update follows it. Its signed_bytes equals the full size of once.pdf, so the figure
        // counts up to the end of the covered range, the gap for the signature's own contents
        // included.
        QVERIFY(!checks[0].whole_document);
        QVERIFY(checks[1].whole_document);
        QCOMPARE(checks[0].signed_bytes, qint64(read_all(once).size()));
        const QString report = pdfsig(twice);
        QCOMPARE(report.count("Signature Validation: Signature is Valid."), 2);
    }

    void tampered_byte_is_not_valid() {
        const QString out = path("tampered.pdf");
        sign_file(plain, out, rossi());
        QByteArray bytes = read_all(out);
        // The search works because the page text stands uncompressed in the file. "Pagina " is
        // seven characters, so at + 7 is the digit: "Pagina 2" becomes "Pagina 7". The length
        // stays the same, so every offset and the byte range still hold and only the digest can
        // tell.
        const qsizetype at = bytes.indexOf("Pagina 2");
        QVERIFY(at > 0);
        bytes[at + 7] = '7';
        write_all(out, bytes);
        trust(ids.authority);
        const std::vector<engine::SignatureCheck> checks = checks_of(out);
        QCOMPARE(checks.size(), size_t(1));
        QCOMPARE(checks[0].status, engine::SignatureCheck::Status::Modified);
        QCOMPARE(engine::status_words(checks[0]),
                 QString("firma non valida: il documento è stato modificato dopo la firma"));
        const QString report = pdfsig(out);
        QVERIFY2(!report.contains("Signature is Valid"), qPrintable(report));
    }

    void protected_document_is_signed_data() {
        QTest::addColumn<QString>("method");
        QTest::newRow("AES-256") << "aes-256";
        QTest::newRow("RC4-128") << "rc4-128";
    }
    // Signing must append to an encrypted file without encrypting it anew: the locked bytes stay
    // as a prefix and the result still asks for its password. Reading the reason back shows that
    // the strings of the signature dictionary come out right once the document is unlocked.
    void protected_document_is_signed() {
        QFETCH(QString, method);
        const QString locked = path("locked_" + method + ".pdf"),
                      out = path("locked_signed_" + method + ".pdf");
        QCOMPARE(qpdf_encrypt(plain, locked, "apri", "padrone", method).exit_code, 0);
        sign_file(locked, out, rossi(), {}, "apri");
        QVERIFY(read_all(out).startsWith(read_all(locked)));
        QVERIFY(requires_password(out));
        trust(ids.authority);
        const std::vector<engine::SignatureCheck> checks = checks_of(out, "apri");
        QCOMPARE(checks.size(), size_t(1));
        QCOMPARE(checks[0].status, engine::SignatureCheck::Status::Valid);
        QCOMPARE(checks[0].reason, QString("Approvazione"));
        // Run directly and not through pdfsig(), which has no way to pass the opening password.
        const QString report = run_tool("pdfsig", {"-nocert", "-upw", "apri", out}).output;
        QVERIFY2(report.contains("Signature Validation: Signature is Valid."), qPrintable(report));
        QVERIFY2(report.contains("Total document signed"), qPrintable(report));
    }

    void lying_byte_range_is_not_trusted_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        // Each lie keeps the dictionary's length, so the rest of the file stays where it was.
        QTest::newRow("overlapping") << QByteArray("second") << QByteArray("overlap");
        QTest::newRow("beyond the end") << QByteArray("second") << QByteArray("beyond");
        QTest::newRow("gap not the contents") << QByteArray("second") << QByteArray("shifted");
        QTest::newRow("not from the start") << QByteArray("second") << QByteArray("offset");
        QTest::newRow("three numbers") << QByteArray("second") << QByteArray("short");
        QTest::newRow("numbers past any file") << QByteArray("second") << QByteArray("huge");
        QTest::newRow("contents not CMS") << QByteArray("second") << QByteArray("garbage");
    }
    // Signs a good file, then overwrites its byte range, or part of its contents, with a false one
    // of equal length. The "huge" row uses 9223372036854775807, the largest signed 64-bit number,
    // so a reader that adds anything positive to it before checking would overflow.
    void lying_byte_range_is_not_trusted() {
        QFETCH(QByteArray, to);
        const QString out = path("lying_" + QString(to) + ".pdf");
        sign_file(plain, out, rossi());
        QByteArray bytes = read_all(out);
        // The trailing " *" takes in the blanks after the bracket, which gives a false range with
        // longer numbers some room to fit.
        static const QRegularExpression range(R"(/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\] *)");
        // Latin-1 turns each byte into one character, so the match positions are also byte offsets
        // in `bytes`. Decoding as UTF-8 would shift them wherever the file holds binary data.
        const QRegularExpressionMatch m = range.match(QString::fromLatin1(bytes));
        QVERIFY(m.hasMatch());
        // The range reads [0 a b c]: a bytes from the start, then c bytes from offset b. The gap
        // from a to b holds the contents, so a is the offset of their "<" and a + 1 that of the
        // first hexadecimal digit.
        const qint64 a = m.captured(2).toLongLong(), b = m.captured(3).toLongLong(),
                     c = m.captured(4).toLongLong();
        // Take [0 1000 5000 300], a file of 5300 bytes. Overlapping gives [0 5010 1000 300], whose
        // second part lies inside the first. Beyond gives [0 1000 5000 1300], ending at 6300.
        // Shifted gives [0 1002 5002 298], which still ends at 5300 but moves the gap two bytes
        // off the contents. Offset gives [5 995 5000 300], which leaves the first five bytes
        // unsigned.
        QByteArray lie;
        if (to == "overlap")
            lie = QByteArray("/ByteRange[0 ") + QByteArray::number(b + 10) + " " + QByteArray::number(a) +
                  " " + QByteArray::number(c) + "]";
        else if (to == "beyond")
            lie = QByteArray("/ByteRange[0 ") + QByteArray::number(a) + " " + QByteArray::number(b) + " " +
                  QByteArray::number(c + 1000) + "]";
        else if (to == "shifted")
            lie = QByteArray("/ByteRange[0 ") + QByteArray::number(a + 2) + " " + QByteArray::number(b + 2) +
                  " " + QByteArray::number(c - 2) + "]";
        else if (to == "offset")
            lie = QByteArray("/ByteRange[5 ") + QByteArray::number(a - 5) + " " + QByteArray::number(b) +
                  " " + QByteArray::number(c) + "]";
        else if (to == "huge")
            lie = QByteArray("/ByteRange[0 9223372036854775807 0 0]");
        else if (to == "short")
            lie = QByteArray("/ByteRange[0 ") + QByteArray::number(a) + " " + QByteArray::number(b) + "]";
        else
            lie = bytes.mid(m.capturedStart(), m.capturedLength());
        // The signature's own bytes, changed in place: still hexadecimal, no longer a CMS structure.
        if (to == "garbage")
            bytes.replace(a + 1, 40, QByteArray(40, 'f'));
        // Padding with blanks to the matched length keeps later offsets true, so a refusal comes
        // from the lie itself and not from a broken cross-reference table. A lie that would not
        // fit stops the test.
        const QByteArray original = bytes.mid(m.capturedStart(), m.capturedLength());
        QVERIFY(lie.size() <= original.size());
        lie.append(QByteArray(original.size() - lie.size(), ' '));
        bytes.replace(m.capturedStart(), original.size(), lie);
        write_all(out, bytes);
        trust(ids.authority);
        const std::vector<engine::SignatureCheck> checks = checks_of(out);
        QCOMPARE(checks.size(), size_t(1));
        QVERIFY(checks[0].status != engine::SignatureCheck::Status::Valid);
        // Untrusted is ruled out as well, because it would say that the signature itself is sound
        // and only its authority unknown.
        QVERIFY(checks[0].status != engine::SignatureCheck::Status::Untrusted);
        QVERIFY(engine::status_words(checks[0]).startsWith("firma non valida"));
    }

    // Bytes of the signature dictionary and of the CMS changed at random, as a hostile file would:
    // every check ends with a verdict, nothing reads out of bounds, and a change to the byte
    // range or to the signature value is never trusted. (CMS leaves some of its own fields, such
    // as the list of digest algorithms before the signer, outside what is signed.)
    void hostile_signature_bytes_are_never_trusted() {
        const QString out = path("hostile.pdf");
        sign_file(plain, out, rossi());
        const QByteArray sound = read_all(out);
        const qsizetype from = sound.indexOf("/ByteRange[0 ");
        QVERIFY(from > 0);
        const SignedParts parts = last_signature(sound);
        // "/Contents<" is ten characters, so this is the offset of the first hexadecimal digit.
        // The search starts at the byte range, so the entry has to follow it in the dictionary.
        const qsizetype contents = sound.indexOf("/Contents<", from) + 10;
        // The RSA-2048 signature value ends the DER: its last 256 bytes, as hexadecimal digits.
        const qsizetype value = contents + (parts.cms.size() - 256) * 2;
        trust(ids.authority);
        // The fixed seed makes each run change the same bytes, so the round number in a failure
        // message is enough to reproduce it.
        QRandomGenerator random(33);
        for (int round = 0; round < 90; ++round) {
            QByteArray bytes = sound;
            // The rounds take turns, thirty each: the numbers of the byte range ("/ByteRange[" is
            // eleven characters), the signature value, and any digit of the CMS.
            const qsizetype at = round % 3 == 0 ? from + 11 + random.bounded(30)
                                 : round % 3 == 1
                                     ? value + random.bounded(512)
                                     : contents + random.bounded(qsizetype(parts.cms.size()) * 2);
            // Besides hexadecimal digits there are blanks, brackets and a minus sign, which can
            // split a number, close the array or the string early, or make an offset negative. The
            // - 1 below leaves out the closing NUL of the array.
            const char digits[] = "0123456789abcdef ]<>-";
            bytes[at] = digits[random.bounded(int(sizeof digits) - 1)];
            // Rounds that hit any part of the CMS only have to end with a verdict, since the
            // change may fall in an unsigned field. A round that drew the character already there
            // changed nothing, and that file is rightly still valid.
            const bool guarded = round % 3 != 2 && bytes != sound;
            const QString file = path("hostile_round.pdf");
            write_all(file, bytes);
            try {
                for (const engine::SignatureCheck& check : checks_of(file))
                    QVERIFY2(!guarded || check.status != engine::SignatureCheck::Status::Valid,
                             qPrintable(QString("round %1 trusted a changed signature").arg(round)));
            } catch (const engine::Error&) {
                // A file MuPDF cannot read at all is refused as a whole; it is never trusted.
            }
        }
    }

    // The expected texts are fragments of the engine's messages, matched with contains(), so the
    // wording around them may change freely. The "missing" row uses a path where no file is ever
    // written.
    void bad_certificates_are_refused_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wrong password") << "p12"
                                        << "sbagliata"
                                        << "password del certificato errata";
        QTest::newRow("corrupt file")
            << "corrupt" << SigningIdentities::P12_PASSWORD << "non è un certificato PKCS#12";
        QTest::newRow("no private key")
            << "keyless" << SigningIdentities::P12_PASSWORD << "non contiene la chiave privata";
        QTest::newRow("missing file") << "missing" << SigningIdentities::P12_PASSWORD << "non si apre";
    }
    void bad_certificates_are_refused() {
        QFETCH(QString, which);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        const QString file = which == "p12"       ? ids.p12
                             : which == "corrupt" ? ids.corrupt_p12
                             : which == "keyless" ? ids.keyless_p12
                                                  : path("nessuno.p12");
        try {
            engine::SigningKey::from_p12(file, engine::Secret(password));
            QFAIL("the certificate was read");
        } catch (const engine::Error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(expected), e.what());
        }
    }

    // An expired certificate still loads without an error; its facts carry the expiry, and the
    // caller has to ask. The second check shows that expired_at() does not simply answer yes for
    // every certificate.
    void expired_certificate_says_so() {
        const engine::SigningKey key =
            engine::SigningKey::from_p12(ids.expired_p12, engine::Secret(SigningIdentities::P12_PASSWORD));
        QVERIFY(key.facts().expired_at(QDateTime::currentDateTimeUtc()));
        QVERIFY(!rossi().facts().expired_at(QDateTime::currentDateTimeUtc()));
    }

    void damaged_document_is_refused() {
        QByteArray bytes = read_all(plain);
        // A cross-reference table that points nowhere: MuPDF repairs the file on opening.
        const qsizetype at = bytes.lastIndexOf("startxref");
        bytes.replace(at, bytes.size() - at, "startxref\n99999999\n%%EOF\n");
        const QString damaged = path("damaged.pdf");
        write_all(damaged, bytes);
        const QString out = path("damaged_signed.pdf");
        try {
            sign_file(damaged, out, rossi());
            QFAIL("a repaired file was signed");
        } catch (const engine::Error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("danneggiato"), e.what());
        }
        // The error comes before commit() in sign_file, and a refused signing must leave nothing
        // at the target path.
        QVERIFY(!QFile::exists(out));
    }

    // Covers the way of a smart card: list the certificates, sign with the one found by its label,
    // then have both outside tools verify the result. The engine's own check is not used, so no
    // trust() call is needed, while openssl_verifies() requires the token's certificate to chain
    // to the authority in `ids`.
    void token_signs() {
        SoftToken token;
        QString problem;
        QVERIFY2(token.make(ids, problem), qPrintable(problem));
        const std::vector<engine::TokenCertificate> found =
            engine::token_certificates(token.module, engine::Secret(SoftToken::PIN));
        QCOMPARE(found.size(), size_t(1));
        QCOMPARE(found[0].label, QString(SoftToken::LABEL));
        QCOMPARE(found[0].facts.name, QString("Mario Rossi"));
        const QString out = path("token_signed.pdf");
        sign_file(
            plain, out,
            engine::SigningKey::from_token(token.module, engine::Secret(SoftToken::PIN), SoftToken::LABEL));
        const QString report = pdfsig(out);
        QVERIFY2(report.contains("Signature Validation: Signature is Valid."), qPrintable(report));
        QVERIFY2(report.contains("Signer Certificate Common Name: Mario Rossi"), qPrintable(report));
        openssl_verifies(out);

        // The listing and the signature above have already worked with the same module and label,
        // so the PIN is the only thing that differs here.
        try {
            engine::SigningKey::from_token(token.module, engine::Secret("000000"), SoftToken::LABEL);
            QFAIL("a wrong PIN logged in");
        } catch (const engine::Error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString("PIN della smart card errato"));
        }
    }

    // Two failures that must read differently: a module that loads but finds no card, and a module
    // path that does not exist.
    void missing_token_is_reported() {
        SoftToken token;
        QString problem;
        QVERIFY2(token.make_empty(problem), qPrintable(problem));
        try {
            engine::token_certificates(token.module, engine::Secret(SoftToken::PIN));
            QFAIL("a token was found");
        } catch (const engine::Error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QString("nessuna smart card inserita nel lettore"));
        }
        try {
            engine::token_certificates(path("nessun_modulo.so"), engine::Secret(SoftToken::PIN));
            QFAIL("a missing module loaded");
        } catch (const engine::Error& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("non esiste"), e.what());
        }
    }
};

// Starts a QCoreApplication without a graphical one, so the tests run on a machine with no
// display. The .moc include after it is needed because the Q_OBJECT class is defined in a source
// file and not in a header.
QTEST_GUILESS_MAIN(DigitalSignaturesTest)
#include "test_digital_signatures.moc"
