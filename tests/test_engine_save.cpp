// Saving through the engine: whole files or nothing, onto the very file being read, and protected
// documents staying protected.

#include "engine/detail/repair_first.h"
#include "engine/document.h"
#include "engine/error.h"
#include "engine/page_rotation.h"
#include "engine/save.h"
#include "tests/support/damaged_object_pdf.h"
#include "tests/support/fixtures.h"
#include "tests/support/independent_reader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class EngineSaveTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QStringList leftovers() const {
        return QDir(dir.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden);
    }

private slots:
    void saves_onto_its_own_source();
    void keeps_the_protection();
    void failure_leaves_the_target();
    void refuses_a_repair_that_drops_changes();
};

void EngineSaveTest::saves_onto_its_own_source() {
    const QString path = dir.filePath("self.pdf");
    write_pdf(path, pages_of(5));
    engine::Document doc = engine::Document::open(path);
    // The document is still open on this very path while it is being replaced.
    engine::save_document(doc, path);
    // A second document reads the new file, so the checks don't rest on what the first still holds
    // in memory.
    const engine::Document again = engine::Document::open(path);
    QCOMPARE(again.page_count(), 5);
    QVERIFY(!again.render_page(4, 0.5).isNull());
    QVERIFY(leftovers().isEmpty());
}

void EngineSaveTest::keeps_the_protection() {
    engine::Document doc = engine::Document::open(protected_pdf_path());
    QVERIFY(doc.authenticate(engine::Secret(PROTECTED_PASSWORD)));
    const QString out = dir.filePath("still_protected.pdf");
    // Unlocking the document must not carry over into the copy, which has to ask for the password
    // again.
    engine::save_document(doc, out);

    engine::Document reopened = engine::Document::open(out);
    QVERIFY(reopened.needs_password());
    QVERIFY(reopened.authenticate(engine::Secret(PROTECTED_PASSWORD)));
    QCOMPARE(reopened.page_count(), 2);
    // An independent reader agrees: the file needs the same password and is sound.
    QCOMPARE(QProcess::execute("qpdf", {"--requires-password", out}), 0);
    // Exit code 0 means no errors or warnings. The test needs qpdf on the path: a program that
    // can't start gives a negative code and fails here.
    QCOMPARE(QProcess::execute("qpdf", {QString("--password=") + PROTECTED_PASSWORD, "--check", out}), 0);
}

void EngineSaveTest::failure_leaves_the_target() {
    const QString path = dir.filePath("source.pdf");
    write_pdf(path, pages_of(2));
    engine::Document doc = engine::Document::open(path);
    QVERIFY_THROWS_EXCEPTION(engine::Error, engine::save_document(doc, dir.filePath("missing/out.pdf")));
    // The target is an existing folder, which no file may replace.
    QVERIFY_THROWS_EXCEPTION(engine::Error, engine::save_document(doc, dir.path()));
    QVERIFY(leftovers().isEmpty());
}

QTEST_GUILESS_MAIN(EngineSaveTest)
// A file whose font the cross-reference table sends astray: MuPDF repairs it when the save's sweep
// first loads the font, and the repair drops what was changed in memory. Repaired before the
// change, the rotation is saved; repaired after it, the save writes nothing.
void EngineSaveTest::refuses_a_repair_that_drops_changes() {
    const QString path = dir.filePath("damaged.pdf");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged_object_pdf(DamagedObject::Font));
    }
    const QString saved = dir.filePath("saved.pdf");
    {
        engine::Document doc = engine::Document::open(path);
        engine::set_page_rotation(doc, 0, 90);
        engine::save_document(doc, saved);
    }
    QVERIFY(qpdf_check(saved));
    QCOMPARE(poppler_rotations(saved), (QList<int>{90, 0}));

    const QString refused = dir.filePath("refused.pdf");
    engine::testing::set_load_every_object(false);
    QString failure;
    try {
        engine::Document doc = engine::Document::open(path);
        engine::set_page_rotation(doc, 0, 90);
        engine::save_document(doc, refused);
    } catch (const engine::Error& e) {
        failure = QString::fromUtf8(e.what());
    }
    engine::testing::set_load_every_object(true);
    QVERIFY2(failure.contains("non è stato salvato"), qPrintable(failure));
    QVERIFY(!QFile::exists(refused));
    QVERIFY(leftovers().isEmpty());
}

#include "test_engine_save.moc"
