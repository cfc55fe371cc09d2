// The whole-file operations without a window: merge, extract, one file per page, compress and
// protect, read back with the engine and with qpdf; outputs onto their inputs, damaged and
// protected sources, and writes that fail.

#include "engine/document.h"
#include "engine/error.h"
#include "engine/page_writer.h"
#include "ops/compress.h"
#include "ops/merge.h"
#include "ops/output_names.h"
#include "ops/protect.h"
#include "ops/split.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/fixtures.h"
#include "tests/support/pdf_tools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that cannot be opened reads as empty, the same as one of zero bytes, so compare with
// non-empty contents or check existence separately.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Passes only on exit code 0. qpdf ends with another code for mere warnings as well as for errors,
// so a file it had to repair while reading fails here too. An empty password adds no option at
// all.
bool qpdf_checks(const QString& path, const QString& password = {}) {
    QStringList arguments{"--check", path};
    if (!password.isEmpty())
        arguments.prepend("--password=" + password);
    return run_tool("qpdf", arguments).exit_code == 0;
}

// Throws instead of using QVERIFY, which returns from the function without a value and so does not
// compile in one that returns a Document. A document without a password comes back as opened,
// whatever password is given.
engine::Document open_unlocked(const QString& path, const QString& password = {}) {
    engine::Document doc = engine::Document::open(path);
    if (doc.needs_password() && !doc.authenticate(engine::Secret(password)))
        throw engine::Error("wrong password");
    return doc;
}

} // namespace

// One temporary folder serves the whole run, so outputs of earlier tests and data rows are still
// there when later ones start. Tests that reuse an output name therefore also write over an
// existing file.
class FileOpsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Paths written once in initTestCase and only read afterwards. A test that overwrites or
    // damages its source makes a file of its own, or the later ones would see the wrong pages.
    QString a, b, c, twelve;

    QString path(const QString& name) const { return dir.filePath(name); }
    // QDir::Hidden is needed to list names that begin with a dot. Only the top level of the shared
    // folder is looked at, not the separate folders the split tests use.
    QStringList leftovers() const {
        return QDir(dir.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden);
    }

private slots:
    // Qt Test calls this once, before the first test.
    void initTestCase() {
        // Page widths tell where each page came from: A 200-201, B 300, C 400-402, twelve 500-511.
        a = path("a.pdf"), b = path("b.pdf"), c = path("c.pdf"), twelve = path("twelve.pdf");
        write_pdf(a, pages_from_width(2, 200));
        write_pdf(b, pages_from_width(1, 300));
        write_pdf(c, pages_from_width(3, 400));
        write_pdf(twelve, pages_from_width(12, 500));
    }
    // Runs after each test and each data row, so a partial file left behind is charged to the row
    // that left it. This also covers the failed writes below, where the operation throws midway.
    void cleanup() { QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(", "))); }

    void merge_keeps_source_and_page_order() {
        const engine::Document da = engine::Document::open(a), db = engine::Document::open(b),
                               dc = engine::Document::open(c);
        const QString out = path("merged.pdf");
        ops::merge_documents({&da, &db, &dc}, out);
        QCOMPARE(page_widths(out), (QList<int>{200, 201, 300, 400, 401, 402}));
        QVERIFY(qpdf_checks(out));
        // Writes over the first result with the sources turned round and b left out: the order of
        // the list decides the order of the pages, and nothing of the earlier six-page file may
        // remain.
        ops::merge_documents({&dc, &da}, out);
        QCOMPARE(page_widths(out), (QList<int>{400, 401, 402, 200, 201}));
    }

    void shared_resources_are_copied_once() {
        // Every page of the builder's files uses one font object; without garbage collection
        // (which would merge copies) the output still holds a single font per source.
        const engine::Document source = engine::Document::open(twelve);
        engine::PageWriter writer;
        writer.add_all_pages(source);
        const QString out = path("shared.pdf");
        writer.write(out, engine::SaveOptions{0, false, false, {}});
        // The QDF form writes dictionaries as plain text with a space after /Type, and without
        // object streams none is hidden in compressed data, so the fonts can be counted by
        // searching the bytes. The search is for a prefix: a /Type /FontDescriptor would count too
        // if the fixtures ever gained one.
        const ToolRun qdf =
            run_tool("qpdf", {"--qdf", "--object-streams=disable", out, path("shared_qdf.pdf")});
        QVERIFY2(qdf.exit_code == 0, qPrintable(qdf.output));
        QCOMPARE(contents(path("shared_qdf.pdf")).count("/Type /Font"), 1);
        QCOMPARE(page_widths(out).size(), 12);
    }

    // Both ends count from zero and are included: 2 to 4 gives three pages, of widths 502, 503 and
    // 504.
    void extract_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("middle") << 2 << 4 << QList<int>{502, 503, 504};
        QTest::newRow("one page") << 6 << 6 << QList<int>{506};
        QTest::newRow("all") << 0 << 11
                             << QList<int>{500, 501, 502, 503, 504, 505, 506, 507, 508, 509, 510, 511};
    }
    void extract() {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QList<int>, widths);
        const engine::Document doc = engine::Document::open(twelve);
        const QString out = path("extract.pdf");
        ops::extract_pages(doc, first, last, out);
        QCOMPARE(page_widths(out), widths);
        QVERIFY(qpdf_checks(out));
    }

    void one_file_per_page_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QStringList>("names");
        // Ranges count from zero but file names from one, so page index 2 becomes pagina_3.pdf.
        QTest::newRow("pages 3 to 5")
            << 2 << 4 << QStringList{"pagina_3.pdf", "pagina_4.pdf", "pagina_5.pdf"};
        QStringList all;
        for (int p = 1; p <= 12; ++p)
            all << QString("pagina_%1.pdf").arg(p);
        QTest::newRow("every page, no leading zeros") << 0 << 11 << all;
        QTest::newRow("one page") << 7 << 7 << QStringList{"pagina_8.pdf"};
    }
    void one_file_per_page() {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QStringList, names);
        // A folder for this row alone, since the listing below must hold the split's files and
        // nothing else.
        QTemporaryDir folder;
        // An existing file of a page's name is replaced.
        write_file(folder.path(), names.first(), "vecchio");
        const engine::Document doc = engine::Document::open(twelve);
        ops::split_pages(doc, first, last, folder.path());
        QStringList written = QDir(folder.path()).entryList(QDir::Files);
        // Names have no leading zeros, so plain text order would put pagina_10.pdf before
        // pagina_2.pdf. Comparing lengths first (13 characters against 12) restores page order.
        std::sort(written.begin(), written.end(), [](const QString& l, const QString& r) {
            return l.size() != r.size() ? l.size() < r.size() : l < r;
        });
        QCOMPARE(written, names);
        // Name i belongs to page index first + i, whose width is 500 + first + i: in the row from
        // 2 to 4, pagina_3.pdf must be 502 wide. For i = 0 this also shows that the old text was
        // replaced by a PDF.
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(page_widths(QDir(folder.path()).filePath(names[i])), QList<int>{500 + first + i});
    }

    void page_ranges_outside_the_document_write_nothing() {
        const engine::Document doc = engine::Document::open(a);
        QTemporaryDir folder;
        // The source has two pages, so the valid indexes are 0 and 1. This range starts inside and
        // ends one past the last page; the next one starts before the first.
        QVERIFY_THROWS_EXCEPTION(engine::Error, ops::extract_pages(doc, 1, 2, path("never.pdf")));
        QVERIFY_THROWS_EXCEPTION(engine::Error, ops::extract_pages(doc, -1, 0, path("never.pdf")));
        // Pages 0 and 1 exist, yet the folder must stay empty: the whole range has to be checked
        // before the first file is written, not page by page.
        QVERIFY_THROWS_EXCEPTION(engine::Error, ops::split_pages(doc, 0, 5, folder.path()));
        QVERIFY(!QFile::exists(path("never.pdf")));
        QVERIFY(QDir(folder.path()).isEmpty());
    }

    void output_onto_an_input_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("merge onto its first source")
            << "merge" << QList<int>{600, 601, 602, 300, 400, 401, 402};
        QTest::newRow("extract onto the source") << "extract" << QList<int>{601, 602};
        QTest::newRow("compress onto the source") << "compress" << QList<int>{600, 601, 602};
        QTest::newRow("protect onto the source") << "protect" << QList<int>{600, 601, 602};
    }
    void output_onto_an_input() {
        QFETCH(QString, operation);
        QFETCH(QList<int>, widths);
        const QString self = path("self.pdf");
        // Written anew for each row, because the row before has replaced it, perhaps with fewer
        // pages or a protected file.
        write_pdf(self, pages_from_width(3, 600));
        {
            // The source is still open while its own path is being written, which is the case
            // under test. The block closes it before the result is read back.
            engine::Document doc = engine::Document::open(self);
            if (operation == "merge") {
                const engine::Document db = engine::Document::open(b), dc = engine::Document::open(c);
                ops::merge_documents({&doc, &db, &dc}, self);
            } else if (operation == "extract") {
                ops::extract_pages(doc, 1, 2, self);
            } else if (operation == "compress") {
                ops::compress_document(doc, self, self);
            } else {
                ops::protect_document(doc, engine::Secret("chiave"), self);
            }
        }
        // The password is passed in every row, though only protect sets one; the qpdf check below
        // gives it only for that row.
        QCOMPARE(page_widths(self, "chiave"), widths);
        QVERIFY(qpdf_checks(self, operation == "protect" ? "chiave" : ""));
    }

    void compress_is_never_bigger_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("rewritten"); // false: the source's own bytes are written
        QTest::newRow("uncompressed and verbose") << "qdf" << true;
        QTest::newRow("packed into object streams by qpdf") << "object streams" << true;
        QTest::newRow("already compressed here") << "own" << false;
    }
    void compress_is_never_bigger() {
        QFETCH(QString, kind);
        QFETCH(bool, rewritten);
        const QString source = path("to_compress.pdf");
        // Clears the previous row's source, so that this row cannot be tested on a stale file.
        QFile::remove(source);
        if (kind == "qdf") {
            QCOMPARE(run_tool("qpdf", {"--qdf", "--object-streams=disable", twelve, source}).exit_code, 0);
        } else if (kind == "object streams") {
            QCOMPARE(run_tool("qpdf", {"--object-streams=generate", "--compress-streams=y", twelve, source})
                         .exit_code,
                     0);
        } else {
            // The source is itself an output of compress_document, so the second pass has nothing
            // left to gain and must hand back identical bytes.
            engine::Document doc = engine::Document::open(twelve);
            ops::compress_document(doc, twelve, source);
        }
        const QString out = path("compressed.pdf");
        {
            engine::Document doc = engine::Document::open(source);
            ops::compress_document(doc, source, out);
        }
        QVERIFY(QFileInfo(out).size() <= QFileInfo(source).size());
        // Compares two booleans: the bytes must differ in the rewritten rows and be equal in the
        // other.
        QCOMPARE(contents(out) != contents(source), rewritten);
        if (rewritten) {
            QVERIFY(QFileInfo(out).size() < QFileInfo(source).size());
            // Its objects packed, indexed by a cross-reference stream.
            QVERIFY(contents(out).contains("/Type/ObjStm"));
            // Both names are searched without a space after /Type, as the output spells them. A
            // change in how dictionaries are spaced would fail these checks even with the streams
            // present.
            QVERIFY(contents(out).contains("/Type/XRef"));
        }
        QCOMPARE(page_widths(out).size(), 12);
        QVERIFY(qpdf_checks(out));
    }

    void damaged_but_repairable_sources_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("bad xref offset") << "bad xref offset";
        QTest::newRow("no trailer") << "no trailer";
    }
    void damaged_but_repairable_sources() {
        QFETCH(QString, kind);
        const QString damaged = write_file(dir.path(), "damaged.pdf", damaged_pdf(kind, 3));
        const engine::Document doc = engine::Document::open(damaged);
        const engine::Document db = engine::Document::open(b);

        ops::merge_documents({&doc, &db}, path("repaired_merge.pdf"));
        // The damaged file's three pages are 612 wide and b's is 300, so a page lost in the repair
        // would show here.
        QCOMPARE(page_widths(path("repaired_merge.pdf")), (QList<int>{612, 612, 612, 300}));
        ops::extract_pages(doc, 1, 2, path("repaired_extract.pdf"));
        QCOMPARE(page_widths(path("repaired_extract.pdf")).size(), 2);
        QTemporaryDir folder;
        ops::split_pages(doc, 0, 2, folder.path());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 3);

        // Compressing a repaired file never falls back on its damaged bytes.
        engine::Document again = engine::Document::open(damaged);
        // Compression may return the source's bytes when rewriting gains nothing, as the "own" row
        // above shows. Here that would pass the damage on, so the output must differ whatever its
        // size.
        ops::compress_document(again, damaged, path("repaired_compress.pdf"));
        QVERIFY(contents(path("repaired_compress.pdf")) != contents(damaged));
        for (const char* name : {"repaired_merge.pdf", "repaired_extract.pdf", "repaired_compress.pdf"})
            QVERIFY2(run_tool("qpdf", {"--check", path(name)}).exit_code == 0, name);
    }

    void protected_sources_stay_protected_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("compress") << "compress";
        QTest::newRow("extract") << "extract";
        QTest::newRow("one file per page") << "split";
    }
    void protected_sources_stay_protected() {
        QFETCH(QString, operation);
        engine::Document doc = open_unlocked(protected_pdf_path(), PROTECTED_PASSWORD);
        QTemporaryDir folder;
        QString out = path("from_protected.pdf");
        if (operation == "compress") {
            ops::compress_document(doc, protected_pdf_path(), out);
        } else if (operation == "extract") {
            // Extract and split are handed the password for their new files, while compress above
            // gets none and must keep the source's protection by itself.
            ops::extract_pages(doc, 1, 1, out, engine::Secret(PROTECTED_PASSWORD));
        } else {
            ops::split_pages(doc, 0, 1, folder.path(), engine::Secret(PROTECTED_PASSWORD));
            // The split writes two files; the second stands for both in the checks below.
            out = QDir(folder.path()).filePath("pagina_2.pdf");
        }
        QVERIFY(requires_password(out));
        QVERIFY(qpdf_checks(out, PROTECTED_PASSWORD));
        engine::Document reopened = engine::Document::open(out);
        QVERIFY(reopened.needs_password());
        // The wrong password is tried before the right one, while the document is still locked.
        // The page count is asked for only once it is unlocked.
        QVERIFY(!reopened.authenticate(engine::Secret("sbagliata")));
        QVERIFY(reopened.authenticate(engine::Secret(PROTECTED_PASSWORD)));
        QCOMPARE(reopened.page_count(), operation == "compress" ? 2 : 1);
    }

    void protecting_again_replaces_the_password() {
        engine::Document doc = open_unlocked(protected_pdf_path(), PROTECTED_PASSWORD);
        const QString out = path("protected_again.pdf");
        ops::protect_document(doc, engine::Secret("nuova"), out);
        QVERIFY(qpdf_checks(out, "nuova"));
        // qpdf accepts either the user or the owner password, so this failure shows that the old
        // one survives as neither.
        QVERIFY(!qpdf_checks(out, PROTECTED_PASSWORD));
        QCOMPARE(page_widths(out, "nuova"), (QList<int>{300, 300}));
    }

    void a_password_too_long_for_aes_256_is_refused() {
        // AES-256 reads at most 127 bytes of a password; one cut short would not be what was typed.
        engine::Document doc = engine::Document::open(a);
        const QString out = write_file(dir.path(), "long.pdf", "prima");
        // è takes two bytes in UTF-8, so 64 of them make 128 bytes, one over the limit, though
        // only 64 characters. The limit must be measured on the encoded bytes.
        QVERIFY_THROWS_EXCEPTION(engine::Error,
                                 ops::protect_document(doc, engine::Secret(QString(64, QChar(u'è'))), out));
        // Read before the next call replaces the file: a refused password must leave the earlier
        // contents alone.
        QCOMPARE(contents(out), QByteArray("prima"));
        // 63 × 2 + 1 = 127 bytes, the longest password that fits, must be accepted and open the
        // file in full.
        ops::protect_document(doc, engine::Secret(QString(63, QChar(u'è')) + "x"), out);
        QVERIFY(qpdf_checks(out, QString(63, QChar(u'è')) + "x"));
    }

    void failed_writes_leave_the_target_data() {
        QTest::addColumn<QString>("operation");
        QTest::newRow("merge") << "merge";
        QTest::newRow("extract") << "extract";
        QTest::newRow("compress") << "compress";
        QTest::newRow("protect") << "protect";
    }
    void failed_writes_leave_the_target() {
        QFETCH(QString, operation);
        engine::Document doc = engine::Document::open(twelve);
        const engine::Document db = engine::Document::open(b);
        // Called three times on the same open documents, so a failed operation must also leave its
        // sources usable for the next attempt.
        auto run = [&](const QString& target) {
            if (operation == "merge")
                ops::merge_documents({&doc, &db}, target);
            else if (operation == "extract")
                ops::extract_pages(doc, 0, 11, target);
            else if (operation == "compress")
                ops::compress_document(doc, twelve, target);
            else
                ops::protect_document(doc, engine::Secret("chiave"), target);
        };
        // Two targets that can never be written: one in a folder that does not exist, and one that
        // is itself a folder.
        QVERIFY_THROWS_EXCEPTION(engine::Error, run(path("no/such/folder/out.pdf")));
        QVERIFY_THROWS_EXCEPTION(engine::Error, run(dir.path()));

        // A full disk: the target keeps what it held.
        const QString target = write_file(dir.path(), "kept.pdf", "contenuto di prima");
        {
            // Set only after the target's 18 bytes are written, and confined to this block so that
            // it does not hinder later writes.
            FileSizeLimit limit(256);
            // QSKIP leaves only the current data row, after the two checks above have already run.
            if (!limit.active())
                QSKIP("the file size limit cannot be set here");
            QVERIFY_THROWS_EXCEPTION(engine::Error, run(target));
        }
        QCOMPARE(contents(target), QByteArray("contenuto di prima"));
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(FileOpsTest)
#include "test_file_ops.moc"
