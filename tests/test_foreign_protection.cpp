// Protected documents written by another program go through every operation and come out as
// documents: each output opens again with the password the source was opened with, in the engine
// and in qpdf, and keeps the source's method, key length and permissions where it keeps them at all.
// A source opened with its owner password gives outputs that keep both of its passwords.

#include "engine/document.h"
#include "engine/save.h"
#include "ops/compress.h"
#include "ops/kept_protection.h"
#include "ops/merge.h"
#include "ops/output_names.h"
#include "ops/page_organiser.h"
#include "ops/rotation.h"
#include "ops/split.h"
#include "ops/watermark.h"
#include "overlay/stamping.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/signature_images.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// How qpdf protects a source: its method, object streams or not, the two passwords, extra
// restrictions, and which password the user types to open it (empty when it opens without one).
struct Protection {
    QString method; // "rc4-40", "rc4-128", "aes-128", "aes-256", "aes-256-r5"
    bool object_streams = false;
    QString user;
    QString owner;
    QStringList restrictions; // qpdf's own options, e.g. "--print=none"
    QString typed;
};

ToolRun qpdf_protect(const QString& source, const QString& target, const Protection& p) {
    QStringList arguments;
    if (p.method.startsWith("rc4"))
        arguments << "--allow-weak-crypto";
    arguments << QString("--object-streams=%1").arg(p.object_streams ? "generate" : "disable");
    arguments << "--encrypt" << p.user << p.owner;
    if (p.method == "rc4-40")
        arguments << "40";
    else if (p.method == "rc4-128")
        arguments << "128"
                  << "--use-aes=n";
    else if (p.method == "aes-128")
        arguments << "128"
                  << "--use-aes=y";
    else
        arguments << "256";
    if (p.method == "aes-256-r5")
        arguments << "--force-R5";
    arguments << p.restrictions << "--" << source << target;
    return run_tool("qpdf", arguments);
}

// qpdf's account of a file's protection, unlocked with `password`: the revision and permission
// lines, and each permission, without the lines about which password was supplied.
QStringList protection_lines(const QString& path, const QString& password) {
    const ToolRun shown = run_tool("qpdf", {"--password=" + password, "--show-encryption", path});
    QStringList kept;
    for (const QString& line : shown.output.split('\n', Qt::SkipEmptyParts))
        if (line.startsWith("R = ") || line.startsWith("P = ") || line.contains(": allowed") ||
            line.contains(": not allowed") || line.startsWith("stream encryption method"))
            kept << line.trimmed();
    return kept;
}

// qpdf's permission lines alone, unlocked with `password`.
QStringList permission_lines(const QString& path, const QString& password) {
    QStringList kept;
    for (const QString& line : protection_lines(path, password))
        if (line.contains("allowed"))
            kept << line;
    return kept;
}

// Which password qpdf takes `password` for in `path`: "owner", "user" or "" (neither, or it fails).
QString supplied_password(const QString& path, const QString& password) {
    const ToolRun shown = run_tool("qpdf", {"--password=" + password, "--show-encryption", path});
    if (shown.exit_code != 0)
        return {};
    if (shown.output.contains("Supplied password is owner password"))
        return "owner";
    if (shown.output.contains("Supplied password is user password"))
        return "user";
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Protection)

class ForeignProtectionTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString plain, signature;

    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    void initTestCase() {
        plain = path("plain.pdf");
        write_pdf(plain, pages_of(3, 400, 500));
        signature = path("firma.png");
        QVERIFY(signature_image().save(signature));
    }

    void outputs_open_with_the_sources_password_data() {
        QTest::addColumn<Protection>("protection");
        QTest::addColumn<QString>("operation");
        const QList<std::pair<const char*, Protection>> sources = {
            {"RC4-40", {"rc4-40", false, "utente", "proprietario", {}, "utente"}},
            {"RC4-128", {"rc4-128", false, "utente", "proprietario", {}, "utente"}},
            {"RC4-128, object streams", {"rc4-128", true, "utente", "proprietario", {}, "utente"}},
            {"AES-128", {"aes-128", false, "utente", "proprietario", {}, "utente"}},
            {"AES-256", {"aes-256", false, "utente", "proprietario", {}, "utente"}},
            {"AES-256, object streams", {"aes-256", true, "utente", "proprietario", {}, "utente"}},
            {"AES-256, restricted",
             {"aes-256",
              true,
              "perché",
              "proprietario",
              {"--print=none", "--modify=none", "--extract=n"},
              "perché"}},
            {"AES-128, owner password only", {"aes-128", true, "", "proprietario", {"--print=none"}, ""}},
            {"AES-256, opened with the owner password",
             {"aes-256", true, "utente", "proprietario", {}, "proprietario"}},
            {"RC4-128, opened with the owner password",
             {"rc4-128", false, "utente", "proprietario", {}, "proprietario"}},
            {"RC4-40, opened with the owner password",
             {"rc4-40", false, "utente", "proprietario", {"--print=n"}, "proprietario"}},
            {"AES-128, opened with the owner password",
             {"aes-128", true, "perché", "proprietario", {"--modify=none", "--extract=n"}, "proprietario"}},
            {"AES-256, restricted, opened with the owner password",
             {"aes-256",
              true,
              "perché",
              "proprietario",
              {"--print=none", "--modify=none", "--extract=n"},
              "proprietario"}},
            {"AES-256 revision 5, opened with the owner password",
             {"aes-256-r5", false, "utente", "proprietario", {"--print=low"}, "proprietario"}},
            {"RC4-128, owner password only, opened with it",
             {"rc4-128", false, "", "proprietario", {"--print=none"}, "proprietario"}},
            {"AES-256, owner password only, opened with it",
             {"aes-256", true, "", "proprietario", {"--modify=none"}, "proprietario"}},
        };
        for (const auto& [name, protection] : sources)
            for (const char* operation :
                 {"rotation", "watermark", "text box", "signature", "compress", "save keeping object numbers",
                  "delete pages", "extract", "split", "merge"})
                QTest::addRow("%s, %s", name, operation) << protection << QString(operation);
    }
    void outputs_open_with_the_sources_password() {
        QFETCH(Protection, protection);
        QFETCH(QString, operation);
        const QString source = path("source.pdf");
        const ToolRun made = qpdf_protect(plain, source, protection);
        QVERIFY2(made.exit_code == 0, qPrintable(made.output));
        const bool asks = !protection.user.isEmpty();
        QCOMPARE(requires_password(source), asks);

        engine::Document doc = engine::Document::open(source);
        QCOMPARE(doc.needs_password(), asks);
        if (!protection.typed.isEmpty())
            QVERIFY(doc.authenticate(engine::Secret(protection.typed)));

        const QString out = path("out.pdf");
        const QString folder = path("pages");
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        QStringList outputs{out};
        int pages = 3;
        // Whether the output keeps the source's own method and permissions: the page files'
        // protection is the page writer's choice.
        bool same_protection = true;
        // Every operation writes its output whole or throws; a throw here is the fault looked for.
        try {
            if (operation == "rotation") {
                ops::write_rotation(doc, RotationOptions{90, "tutte"}, out);
            } else if (operation == "watermark") {
                ops::write_watermark(doc, WatermarkOptions{}, out);
            } else if (operation == "text box") {
                overlay::apply_text_boxes(doc, {Modification{0, 40, 40, signature, 120, 48}}, out);
            } else if (operation == "signature") {
                overlay::apply_signature(doc, 1, QRectF(40, 40, 120, 48), signature, out);
            } else if (operation == "compress") {
                ops::compress_document(doc, source, out);
            } else if (operation == "save keeping object numbers") {
                engine::SaveOptions options;
                options.garbage = 1;
                engine::save_document(doc, out, options);
            } else if (operation == "delete pages") {
                ops::delete_pages(doc, {1}, out);
                pages = 2;
            } else if (operation == "merge") {
                ops::merge_documents({&doc, &doc}, out,
                                     ops::kept_encryption(doc, engine::Secret(protection.typed)));
                pages = 6;
                same_protection = false;
            } else if (operation == "extract") {
                ops::extract_pages(doc, 1, 2, out, engine::Secret(protection.typed));
                pages = 2;
                same_protection = false;
            } else {
                ops::split_pages(doc, 0, 2, folder, engine::Secret(protection.typed));
                outputs.clear();
                for (int page = 1; page <= 3; ++page)
                    outputs << QDir(folder).filePath(ops::page_file_name(page));
                pages = 1;
                same_protection = false;
            }
        } catch (const std::exception& failure) {
            QFAIL(failure.what());
        }

        for (const QString& written : std::as_const(outputs)) {
            engine::Document back = engine::Document::open(written);
            if (back.needs_password())
                QVERIFY2(back.authenticate(engine::Secret(protection.typed)), qPrintable(written));
            QCOMPARE(back.page_count(), pages);
            QVERIFY(!back.render_page(0, 0.25).isNull());
            const ToolRun check = run_tool("qpdf", {"--password=" + protection.typed, "--check", written});
            QVERIFY2(check.exit_code == 0, qPrintable(written + "\n" + check.output));
            QVERIFY2(!check.output.contains("WARNING"), qPrintable(check.output));
            // Still protected: an independent reader sees the encryption.
            QVERIFY2(check.output.contains("R = "), qPrintable(check.output));
            if (same_protection)
                QCOMPARE(protection_lines(written, protection.typed),
                         protection_lines(source, protection.typed));
        }
        // Opened with the owner's password, every output keeps both of the source's passwords: the
        // user's (empty stays empty) opens it as the user's, with the source's permissions, and the
        // owner's is still the owner's.
        if (protection.typed != protection.owner)
            return;
        for (const QString& written : std::as_const(outputs)) {
            QCOMPARE(requires_password(written), asks);
            QCOMPARE(supplied_password(written, protection.owner), QString("owner"));
            QCOMPARE(supplied_password(written, protection.user), QString("user"));
            const ToolRun check = run_tool("qpdf", {"--password=" + protection.user, "--check", written});
            QVERIFY2(check.exit_code == 0, qPrintable(written + "\n" + check.output));
            QCOMPARE(permission_lines(written, protection.user), permission_lines(source, protection.user));
            engine::Document back = engine::Document::open(written);
            if (asks)
                QVERIFY(back.authenticate(engine::Secret(protection.user)));
            QCOMPARE(back.page_count(), pages);
        }
    }
};

QTEST_GUILESS_MAIN(ForeignProtectionTest)
#include "test_foreign_protection.moc"
