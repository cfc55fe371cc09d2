/*
 * Makes test certificates and a software token by running command-line tools, and takes the
 * signature out of a signed PDF. `SigningIdentities::make` is a chain of steps in which later ones
 * read the files of earlier ones, and the first failure ends it. `SoftToken::make` loads the DER
 * files written at the end of that chain, so the identities must be made first. `last_signature`
 * stands apart and works on bytes alone.
 */
#include "tests/support/signing_identities.h"

#include "tests/support/tool_run.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

// `folder` only serves the warning; the command does not run in it, so file arguments must be full
// paths.
bool openssl(const QString& folder, const QStringList& arguments) {
    const ToolRun run = run_tool("openssl", arguments);
    if (run.exit_code != 0)
        qWarning().noquote() << "openssl" << arguments.join(' ') << "in" << folder << ":" << run.output;
    return run.exit_code == 0;
}

// Opening for writing empties an existing file, and the file is closed on return, so the next tool
// sees the whole text.
bool write_text(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

bool SigningIdentities::make() {
    if (!dir.isValid())
        return false;
    const QString d = dir.path();
    const QString pass = QString("pass:") + P12_PASSWORD;
    authority = file("ca.pem");
    empty_store = file("empty.pem");
    p12 = file("rossi.p12");
    ec_p12 = file("bianchi.p12");
    expired_p12 = file("scaduto.p12");
    keyless_p12 = file("senza_chiave.p12");
    corrupt_p12 = file("rotto.p12");
    // Extensions for `x509 -req`, which does not copy those of a request by default. The
    // intermediate needs CA:TRUE and keyCertSign to be accepted as the issuer of the signers.
    write_text(file("ca.ext"), "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n");
    write_text(file("leaf.ext"),
               "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,nonRepudiation\n");
    write_text(empty_store, "");
    // Makes a key and a request, then signs the request with the key of `ca`. Files are found by
    // name: issuing "rossi" from "inter" reads inter.pem and inter.key and writes rossi.key,
    // rossi.csr and rossi.pem, so an issuer must be made before what it issues. `key` follows
    // `-newkey` and may carry further options, as the EC one does. `-nodes` leaves the keys
    // unencrypted, so later steps ask for no password.
    const auto issue = [&](const QString& name, const QString& subject, const QStringList& key,
                           const QString& ca, const QString& days, const QString& extensions) {
        return openssl(d, QStringList{"req", "-newkey"} + key +
                              QStringList{"-nodes", "-keyout", file(name + ".key"), "-out",
                                          file(name + ".csr"), "-subj", subject}) &&
               openssl(d, {"x509", "-req", "-in", file(name + ".csr"), "-CA", file(ca + ".pem"), "-CAkey",
                           file(ca + ".key"), "-CAcreateserial", "-out", file(name + ".pem"), "-days", days,
                           "-extfile", file(extensions)});
    };
    const QStringList rsa{"rsa:2048"};
    // The order is root, intermediate, signers, then the PKCS#12 files. Days of -1 put the end of
    // "scaduto" one day before its issue. The files with a key carry the intermediate but not the
    // root, which a verifier must get from `authority`.
    return openssl(d, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", file("ca.key"), "-out",
                       authority, "-days", "3650", "-subj", "/CN=Zelkora Prova CA", "-addext",
                       "basicConstraints=critical,CA:TRUE", "-addext",
                       "keyUsage=critical,keyCertSign,cRLSign"}) &&
           issue("inter", "/CN=Zelkora Prova Intermedia", rsa, "ca", "3650", "ca.ext") &&
           issue("rossi", "/CN=Mario Rossi/O=Prova", rsa, "inter", "365", "leaf.ext") &&
           issue("bianchi", "/CN=Anna Bianchi", {"ec", "-pkeyopt", "ec_paramgen_curve:P-384"}, "inter", "365",
                 "leaf.ext") &&
           issue("scaduto", "/CN=Carlo Scaduto", rsa, "inter", "-1", "leaf.ext") &&
           openssl(d, {"pkcs12", "-export", "-inkey", file("rossi.key"), "-in", file("rossi.pem"),
                       "-certfile", file("inter.pem"), "-out", p12, "-passout", pass}) &&
           openssl(d, {"pkcs12", "-export", "-inkey", file("bianchi.key"), "-in", file("bianchi.pem"),
                       "-certfile", file("inter.pem"), "-out", ec_p12, "-passout", pass}) &&
           openssl(d, {"pkcs12", "-export", "-inkey", file("scaduto.key"), "-in", file("scaduto.pem"),
                       "-certfile", file("inter.pem"), "-out", expired_p12, "-passout", pass}) &&
           openssl(d, {"pkcs12", "-export", "-nokeys", "-in", file("rossi.pem"), "-out", keyless_p12,
                       "-passout", pass}) &&
           [&] {
               // Has to come after the export of `p12`, which it reads back.
               QFile whole(p12);
               if (!whole.open(QIODevice::ReadOnly))
                   return false;
               const QByteArray bytes = whole.readAll();
               // Of 3001 bytes the first 1500 stay, so the outer DER length promises more than the
               // file holds.
               return write_text(corrupt_p12, bytes.left(bytes.size() / 2));
           }() &&
           openssl(d, {"pkcs8", "-topk8", "-nocrypt", "-in", file("rossi.key"), "-outform", "DER", "-out",
                       file("rossi.key.der")}) &&
           openssl(d, {"x509", "-in", file("rossi.pem"), "-outform", "DER", "-out", file("rossi.der")}) &&
           openssl(d, {"x509", "-in", file("inter.pem"), "-outform", "DER", "-out", file("inter.der")});
}

namespace {

bool configure(SoftToken& token, QString& problem) {
    token.module = "/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so";
    if (!QFile::exists(token.module)) {
        problem = "SoftHSM2 non è installato";
        return false;
    }
    // SoftHSM2 does not create its token folder, so it must exist before the module is loaded.
    QDir().mkpath(token.dir.filePath("tokens"));
    const QString conf = token.dir.filePath("softhsm2.conf");
    write_text(conf, QString("directories.tokendir = %1\nobjectstore.backend = file\nlog.level = ERROR\n")
                         .arg(token.dir.filePath("tokens"))
                         .toUtf8());
    // The variable belongs to the whole process: configuring another token points it to that one's
    // folder.
    qputenv("SOFTHSM2_CONF", QFile::encodeName(conf));
    return true;
}

bool tool(const QString& program, const QStringList& arguments, QString& problem) {
    const ToolRun run = run_tool(program, arguments);
    if (run.exit_code != 0)
        problem = program + ": " + run.output;
    return run.exit_code == 0;
}

} // namespace

// The token must be initialised before objects can be written to it. The key and its certificate
// share the id 01, which is how PKCS#11 programs pair them; the intermediate gets 02 and has no
// key.
bool SoftToken::make(const SigningIdentities& identities, QString& problem) {
    if (!configure(*this, problem))
        return false;
    return tool("softhsm2-util",
                {"--init-token", "--free", "--label", "prova", "--pin", PIN, "--so-pin", "87654321"},
                problem) &&
           tool("pkcs11-tool",
                {"--module", module, "--login", "--pin", PIN, "--write-object",
                 identities.file("rossi.key.der"), "--type", "privkey", "--id", "01", "--label", LABEL},
                problem) &&
           tool("pkcs11-tool",
                {"--module", module, "--login", "--pin", PIN, "--write-object", identities.file("rossi.der"),
                 "--type", "cert", "--id", "01", "--label", LABEL},
                problem) &&
           tool("pkcs11-tool",
                {"--module", module, "--login", "--pin", PIN, "--write-object", identities.file("inter.der"),
                 "--type", "cert", "--id", "02", "--label", "autorita"},
                problem);
}

// With the configuration written but no `--init-token` run, the token folder stays empty.
bool SoftToken::make_empty(QString& problem) {
    return configure(*this, problem);
}

SignedParts last_signature(const QByteArray& bytes) {
    // Only four plain numbers match, so a range still holding placeholders is passed over.
    static const QRegularExpression range(R"(/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\])");
    SignedParts parts;
    QRegularExpressionMatch last;
    // Latin-1 turns each byte into one character, so binary data cannot upset the search. Later
    // signatures are appended to a PDF, so the last match is the newest.
    for (auto it = range.globalMatch(QString::fromLatin1(bytes)); it.hasNext();)
        last = it.next();
    if (!last.hasMatch())
        return parts;
    // For [0 100 300 50], a is 100, b is 300 and c is 50: the content is bytes 0 to 99 and 300 to
    // 349. The first number is not read; the first part is taken to start at 0.
    const qint64 a = last.captured(2).toLongLong(), b = last.captured(3).toLongLong(),
                 c = last.captured(4).toLongLong();
    parts.content = bytes.mid(0, a) + bytes.mid(b, c);
    // The gap holds the hex string between angle brackets, hence a + 1 and two characters less: in
    // that example 198 digits from 101, giving 99 bytes. Below, 30 82 01 00 means 256 bytes after
    // a header of 4, so 260 are kept; 0x83 has three length bytes and a header of 5.
    QByteArray der = QByteArray::fromHex(bytes.mid(a + 1, b - a - 2));
    // The DER ends where its outer length says; /Contents pads it with zeros.
    if (der.size() > 4 && uchar(der[0]) == 0x30 && uchar(der[1]) == 0x82)
        der.truncate(4 + (uchar(der[2]) << 8 | uchar(der[3])));
    else if (der.size() > 5 && uchar(der[0]) == 0x30 && uchar(der[1]) == 0x83)
        der.truncate(5 + (uchar(der[2]) << 16 | uchar(der[3]) << 8 | uchar(der[4])));
    parts.cms = der;
    return parts;
}
