// Every output that protects anew or keeps a source's protection gets a file key of its own:
// two runs of the same work under the same passwords give different keys and hashes, and each
// file opens with its passwords, keeps its permissions and refuses a wrong password in qpdf and
// poppler.

#include "engine/document.h"
#include "ops/kept_protection.h"
#include "ops/merge.h"
#include "ops/output_names.h"
#include "ops/protect.h"
#include "ops/rotation.h"
#include "ops/split.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/tool_run.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString USER = "vecchia";
const QString OWNER = "vecchio";

// qpdf's account of the file's protection, read with `password`.
QString encryption_of(const QString& path, const QString& password) {
    return QString::fromUtf8(
        tool_output("qpdf", {"--password=" + password, "--show-encryption-key", "--show-encryption", path}));
}

QString line_of(const QString& account, const QString& start) {
    for (const QString& line : account.split('\n'))
        if (line.startsWith(start))
            return line;
    return {};
}

// One run of the work named `work` on `source`, unlocked with `password`, into `folder`: the
// path of the file it wrote (the first page's file for a split).
QString run_work(const QString& work, const QString& source, const QString& password, const QString& folder) {
    engine::Document doc = engine::Document::open(source);
    const engine::Secret secret(password);
    if (!doc.authenticate(secret))
        return {};
    const QString target = folder + "/out.pdf";
    if (work == "protect") {
        ops::protect_document(doc, engine::Secret(USER), target);
    } else if (work == "extract") {
        ops::extract_pages(doc, 0, 1, target, secret);
    } else if (work == "split") {
        ops::split_pages(doc, 0, 1, folder, secret);
        return folder + "/" + ops::page_file_name(1);
    } else if (work == "merge") {
        ops::merge_documents({&doc}, target, ops::kept_encryption(doc, secret));
    } else if (work == "rotate") {
        ops::write_rotation(doc, RotationOptions{}, target);
    }
    return target;
}

} // namespace

class ProtectionKeysTest : public QObject {
    Q_OBJECT

private slots:
    void each_output_has_a_key_of_its_own_data() {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("unlocking");
        QTest::addColumn<bool>("owner_known"); // the output opens with OWNER as its owner password
        QTest::addColumn<QString>("revision");
        QTest::newRow("protect") << "protect" << USER << false << "R = 6";
        QTest::newRow("extract") << "extract" << USER << false << "R = 6";
        QTest::newRow("extract, source opened by its owner") << "extract" << OWNER << true << "R = 6";
        QTest::newRow("split") << "split" << USER << false << "R = 6";
        QTest::newRow("merge") << "merge" << USER << false << "R = 6";
        QTest::newRow("merge, source opened by its owner") << "merge" << OWNER << true << "R = 6";
        // A compacting save of an AES-128 document encrypts it anew with its own method.
        QTest::newRow("rotate") << "rotate" << USER << false << "R = 4";
    }
    void each_output_has_a_key_of_its_own() {
        QFETCH(QString, work);
        QFETCH(QString, unlocking);
        QFETCH(bool, owner_known);
        QFETCH(QString, revision);
        QTemporaryDir dir;
        const QString plain = dir.filePath("plain.pdf");
        write_pdf(plain, pages_of(2));
        // A protected source that may not be printed.
        const QString source = dir.filePath("source.pdf");
        tool_output("qpdf",
                    {"--encrypt", USER, OWNER, "128", "--use-aes=y", "--print=none", "--", plain, source});

        QStringList keys;
        QStringList hashes;
        for (int i = 0; i < 2; ++i) {
            const QString folder = dir.filePath(QString("run%1").arg(i));
            QVERIFY(QDir().mkpath(folder));
            const QString written = run_work(work, source, unlocking, folder);
            QVERIFY(!written.isEmpty());

            const QString by_user = encryption_of(written, USER);
            QCOMPARE(line_of(by_user, "R = "), revision);
            if (work == "protect") {
                QCOMPARE(line_of(by_user, "extract for accessibility: "),
                         QString("extract for accessibility: allowed"));
                QCOMPARE(line_of(by_user, "modify anything: "), QString("modify anything: not allowed"));
            } else {
                // The source's permissions: everything but printing.
                QCOMPARE(line_of(by_user, "print high resolution: "),
                         QString("print high resolution: not allowed"));
                QCOMPARE(line_of(by_user, "extract for any purpose: "),
                         QString("extract for any purpose: allowed"));
            }
            QCOMPARE(run_tool("qpdf", {"--password=" + USER, "--check", written}).exit_code, 0);
            QVERIFY(run_tool("qpdf", {"--password=sbagliata", "--check", written}).exit_code != 0);
            const ToolRun by_owner = run_tool("qpdf", {"--password=" + OWNER, "--show-encryption", written});
            QCOMPARE(by_owner.output.contains("Supplied password is owner password"), owner_known);
            QVERIFY(tool_output("pdftotext", {"-upw", USER, written, "-"}).contains("Pagina 1"));

            keys << line_of(by_user, "Encryption key = ");
            QVERIFY(!keys.last().isEmpty());
            const QString trailer = QString::fromUtf8(
                tool_output("qpdf", {"--password=" + USER, "--show-object=trailer", written}));
            QStringList entries;
            for (const char* name : {"/U", "/O", "/UE", "/OE"}) {
                const QString value =
                    QRegularExpression(QString(name) + " <([0-9a-f]+)>").match(trailer).captured(1);
                if (revision == "R = 6")
                    QVERIFY2(!value.isEmpty(), name);
                entries << value;
            }
            hashes << entries.join(' ');
        }
        QVERIFY(keys[0] != keys[1]);
        const QStringList first = hashes[0].split(' ');
        const QStringList second = hashes[1].split(' ');
        for (int k = 0; k < first.size(); ++k)
            if (!first[k].isEmpty())
                QVERIFY2(first[k] != second[k], qPrintable(QString::number(k)));
    }
};

QTEST_GUILESS_MAIN(ProtectionKeysTest)
#include "test_protection_keys.moc"
