// New protections are not predictable: file keys, salts and MuPDF's own draws come from the
// system's random source, and every written file still opens with its passwords in other readers.

#include "engine/document.h"
#include "engine/save.h"
#include "engine/system_random.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/tool_run.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// qpdf's account of the file's protection, read with `password`.
QString encryption_of(const QString& path, const QString& password) {
    return QString::fromUtf8(
        tool_output("qpdf", {"--password=" + password, "--show-encryption-key", "--show-encryption", path}));
}

// Gives back the whole line, its start included, so callers compare against the full text such as
// "R = 6". Where no line matches the result is empty, and two missing lines would compare equal;
// that is why a key line is checked for being non-empty.
QString line_of(const QString& account, const QString& start) {
    for (const QString& line : account.split('\n'))
        if (line.startsWith(start))
            return line;
    return {};
}

// The raw /U, /O, /UE and /OE of the file's encryption dictionary, as qpdf shows the trailer.
QString hashes_of(const QString& path, const QString& password) {
    // The trailer is returned whole, not cut into entries: two_protections_have_different_keys
    // picks each hash out of it with its own expression.
    return QString::fromUtf8(tool_output("qpdf", {"--password=" + password, "--show-object=trailer", path}));
}

} // namespace

class RandomKeysTest : public QObject {
    Q_OBJECT

private slots:
    void contexts_made_in_turn_draw_different_numbers() {
        // Two draws taken one after the other: a generator that began from a fixed state would
        // give the same 16 bytes twice.
        const QByteArray first = engine::testing::first_random_bytes(16);
        const QByteArray second = engine::testing::first_random_bytes(16);
        QCOMPARE(first.size(), 16);
        QVERIFY(first != second);
    }

    void file_keys_are_not_drawn_from_mupdf() {
        QTemporaryDir dir;
        const QString source = dir.filePath("in.pdf");
        write_pdf(source, pages_of(1));
        const QString target = dir.filePath("out.pdf");
        // MuPDF's generator in a state the test knows: whatever MuPDF draws during the save is in
        // the bytes that state gives.
        const quint64 state = 0x123456789abcULL;
        // Must come before the document is opened, so that draws made while opening are covered by
        // the replay below as well as those of the save.
        engine::testing::set_thread_generator(state);
        {
            engine::Document doc = engine::Document::open(source);
            engine::SaveOptions options;
            options.encryption = engine::Encryption(engine::Secret("utente"), engine::Secret("padrone"), 0);
            engine::save_document(doc, target, options);
        }
        const QString key = line_of(encryption_of(target, "utente"), "Encryption key = ");
        QVERIFY(!key.isEmpty());
        // What follows the label is hex, two digits to a byte: the 32 bytes expected below are 64
        // digits, the length of an AES-256 key.
        const QByteArray file_key =
            QByteArray::fromHex(key.mid(QString("Encryption key = ").size()).toLatin1());
        QCOMPARE(file_key.size(), 32);
        // The save may have moved the generator on, so it is put back to the same state before its
        // bytes are replayed.
        engine::testing::set_thread_generator(state);
        // 65536 bytes are replayed. The first 8 bytes of the key are enough to recognise it: with
        // some 65 thousand places to match against 2^64 values, a match by chance is out of the
        // question.
        const QByteArray drawn = engine::testing::thread_generator_bytes(1 << 16);
        QVERIFY(!drawn.contains(file_key.left(8)));
    }

    void two_protections_have_different_keys_data() {
        QTest::addColumn<QString>("source_method");
        QTest::newRow("plain source") << QString();
        QTest::newRow("AES-128 source") << QString("aes-128");
        QTest::newRow("AES-256 source") << QString("aes-256");
    }
    void two_protections_have_different_keys() {
        QFETCH(QString, source_method);
        QTemporaryDir dir;
        const QString plain = dir.filePath("in.pdf");
        write_pdf(plain, pages_of(2));
        QString source = plain;
        // With an empty method the source stays the plain file, and the authentication further
        // down is skipped too.
        if (!source_method.isEmpty()) {
            source = dir.filePath("protected.pdf");
            const QString bits = source_method == "aes-128" ? "128" : "256";
            QStringList args{"--encrypt", "vecchia", "vecchio", bits};
            // At 128 bits qpdf uses RC4 unless AES is asked for; at 256 bits it is AES in any
            // case.
            if (bits == "128")
                args << "--use-aes=y";
            // The first "--" closes the encryption options; the input and output paths follow it
            // in that order.
            args << "--" << plain << source;
            tool_output("qpdf", args);
        }
        QStringList keys;
        QStringList dictionaries;
        for (int i = 0; i < 2; ++i) {
            const QString target = dir.filePath(QString("out%1.pdf").arg(i));
            engine::Document doc = engine::Document::open(source);
            if (!source_method.isEmpty())
                QVERIFY(doc.authenticate(engine::Secret("vecchia")));
            engine::SaveOptions options;
            options.garbage = 2;
            // The accented letter takes two bytes in UTF-8, so qpdf and poppler open the file only
            // if the password was encoded as they encode it.
            options.encryption = engine::Encryption(engine::Secret("utente è"), engine::Secret("padrone"),
                                                    engine::PERMIT_ACCESSIBILITY);
            engine::save_document(doc, target, options);

            const QString by_user = encryption_of(target, "utente è");
            // Revision 6 is expected of all three sources: the new protection does not take over
            // the AES-128 method of an older one.
            QCOMPARE(line_of(by_user, "R = "), QString("R = 6"));
            QCOMPARE(line_of(by_user, "extract for accessibility: "),
                     QString("extract for accessibility: allowed"));
            QCOMPARE(line_of(by_user, "print high resolution: "),
                     QString("print high resolution: not allowed"));
            QVERIFY(!by_user.contains("Supplied password is owner password"));
            const QString by_owner = encryption_of(target, "padrone");
            QVERIFY(by_owner.contains("Supplied password is owner password"));
            // A file has one key, and either password unlocks it: /UE holds it wrapped for the
            // user, /OE for the owner.
            QCOMPARE(line_of(by_owner, "Encryption key = "), line_of(by_user, "Encryption key = "));
            keys << line_of(by_user, "Encryption key = ");
            dictionaries << hashes_of(target, "padrone");

            QCOMPARE(run_tool("qpdf", {"--password=utente è", "--check", target}).exit_code, 0);
            QCOMPARE(run_tool("qpdf", {"--password=padrone", "--check", target}).exit_code, 0);
            QVERIFY(run_tool("qpdf", {"--password=sbagliata", "--check", target}).exit_code != 0);
            const QByteArray text = tool_output("pdftotext", {"-upw", "utente è", target, "-"});
            QVERIFY(text.contains("Pagina 2"));
        }
        QVERIFY(!keys[0].isEmpty());
        QVERIFY(keys[0] != keys[1]);
        for (const char* name : {"/U", "/O", "/UE", "/OE"}) {
            // The space and "<" after the name keep the entries apart: "/U" cannot match at "/UE",
            // where an E follows.
            const QRegularExpression entry(QString(name) + " <([0-9a-f]+)>");
            const QString first = entry.match(dictionaries[0]).captured(1);
            QVERIFY2(!first.isEmpty(), name);
            QVERIFY2(first != entry.match(dictionaries[1]).captured(1), name);
        }
    }
};

QTEST_GUILESS_MAIN(RandomKeysTest)
#include "test_random_keys.moc"
