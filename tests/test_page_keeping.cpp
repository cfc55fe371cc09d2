// What travels with the pages through merge, extract and split, read back with qpdf: annotations,
// links re-pointed or dropped, form fields with their values, bookmarks, document information;
// a page object for every listing; protection of each output; references to objects that are not
// there.

#include "engine/document.h"
#include "engine/error.h"
#include "engine/page_writer.h"
#include "ops/kept_protection.h"
#include "ops/merge.h"
#include "ops/split.h"
#include "tests/support/fixtures.h"
#include "tests/support/independent_reader.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/qpdf_json.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/rich_pdf.h"
#include "tests/support/tool_run.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The password is tried only when the document asks for one, so a file that opens freely ignores
// the argument. A wrong password throws, which keeps a test from going on with a locked document.
engine::Document open_unlocked(const QString& path, const QString& password = {}) {
    engine::Document doc = engine::Document::open(path);
    if (doc.needs_password() && !doc.authenticate(engine::Secret(password)))
        throw engine::Error("wrong password");
    return doc;
}

// Runs `operation` ("extract F-L", "split P" or "merge twice") on `source`, writing into `folder`;
// gives the file to look at (for a split, the file of page P).
QString run_operation(const QString& operation, const engine::Document& source, const QString& folder,
                      const QString& password = {}) {
    // Operations are written with pages counted from 1, while the calls below count from 0:
    // "extract 1-2" passes 0 and 1.
    const QStringList words = operation.split(' ');
    const QDir dir(folder);
    if (words[0] == "extract") {
        const QStringList range = words[1].split('-');
        ops::extract_pages(source, range[0].toInt() - 1, range[1].toInt() - 1, dir.filePath("out.pdf"),
                           engine::Secret(password));
        return dir.filePath("out.pdf");
    }
    // The file is named after the page's number in the source, not its place in the output, so
    // "split 2" gives pagina_2.pdf although it is the only file written.
    if (words[0] == "split") {
        const int page = words[1].toInt();
        ops::split_pages(source, page - 1, page - 1, folder, engine::Secret(password));
        return dir.filePath(QString("pagina_%1.pdf").arg(page));
    }
    // A null password and an empty one differ here. Null, the default, merges without protection;
    // an empty string that is not null still asks for the source's protection to be kept, as a
    // file with only an owner password needs.
    ops::merge_documents({&source, &source}, dir.filePath("out.pdf"),
                         password.isNull()
                             ? std::nullopt
                             : std::optional(ops::kept_encryption(source, engine::Secret(password))));
    return dir.filePath("out.pdf");
}

// qpdf's account of a file's protection, opened with `password`: the permission lines, and whether
// the password is the owner's.
struct Protection {
    QStringList permissions;
    // True only when qpdf names the given password as the owner's. It stays false when the file
    // did not open, so read it together with `opens`.
    bool owner = false;
    bool opens = false;
};

// Runs qpdf's --show-encryption and picks its result out of the printed text, so it depends on
// qpdf's English wording. The permission lines are kept whole and in order, which lets two files
// be compared list against list.
Protection protection_of(const QString& path, const QString& password) {
    const ToolRun run = run_tool("qpdf", {"--show-encryption", "--password=" + password, path});
    Protection result;
    result.opens = run.exit_code == 0;
    for (const QString& line : run.output.split('\n')) {
        // Two searches are needed, since ": not allowed" does not contain ": allowed".
        if (line.contains(": allowed") || line.contains(": not allowed"))
            result.permissions << line;
        if (line == "Supplied password is owner password")
            result.owner = true;
    }
    return result;
}

} // namespace

// Each test builds an output with the operations under test and reads it back with other tools, so
// a mistake made the same way in writing and reading cannot hide. Sources are opened through the
// engine, outputs are judged mainly through QpdfJson, and each test writes into a temporary folder
// of its own.
class PageKeepingTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // The path of the shared source, written once before the first test. The tests only read it;
    // one that changed it would disturb those after it.
    QString rich;

private slots:
    void initTestCase() { rich = write_file(dir.path(), "rich.pdf", rich_pdf()); }

    void kept_with_the_pages_data() {
        QTest::addColumn<QString>("operation");
        // The pages differ in width, 201, 202 and 203, so a list of widths tells which pages came
        // through and in what order.
        QTest::addColumn<QList<int>>("widths");
        // A link is written with its target, as "Link>3", where the number is a page of the
        // output, not of the source.
        QTest::addColumn<QList<QStringList>>("annotations"); // of each page
        // Entries read "title>page" in output pages, with the children of an entry in brackets
        // after it.
        QTest::addColumn<QString>("outline");
        // A field reads "name=value@page", the page being the one that holds its widget.
        QTest::addColumn<QStringList>("fields");
        const QStringList first{"Link>3", "Link>2", "Widget", "Text", "Popup"};
        const QStringList web{"Link>uri"};
        QTest::newRow("extract of every page")
            << "extract 1-3" << QList<int>{201, 202, 203} << QList<QStringList>{first, web, {}}
            << "Inizio>1 Fine>3 (Seconda>2)" << QStringList{"nome=Maria Rossi@1"};
        // The link to page 3 goes, and so does the bookmark to it; the one below it takes its place.
        QTest::newRow("extract leaving a linked page out")
            << "extract 1-2" << QList<int>{201, 202}
            << QList<QStringList>{{"Link>2", "Widget", "Text", "Popup"}, web} << "Inizio>1 Seconda>2"
            << QStringList{"nome=Maria Rossi@1"};
        // Both links of the first page lead to pages left out, so only the other three annotations
        // remain.
        QTest::newRow("split, the page with the form")
            << "split 1" << QList<int>{201} << QList<QStringList>{{"Widget", "Text", "Popup"}} << "Inizio>1"
            << QStringList{"nome=Maria Rossi@1"};
        // The source's page 2 is page 1 of its own file, hence "Seconda>1". The form's only widget
        // was on page 1, so no field is left.
        QTest::newRow("split, a page reached by name")
            << "split 2" << QList<int>{202} << QList<QStringList>{web} << "Seconda>1" << QStringList{};
        // The second copy's links lead to its own pages; its field is renamed apart.
        QTest::newRow("merge of the same file twice")
            << "merge twice" << QList<int>{201, 202, 203, 201, 202, 203}
            << QList<QStringList>{first, web, {}, {"Link>6", "Link>5", "Widget", "Text", "Popup"}, web, {}}
            << "Inizio>1 Fine>3 (Seconda>2) Inizio>4 Fine>6 (Seconda>5)"
            << QStringList{"nome=Maria Rossi@1", "nome_2=Maria Rossi@4"};
    }
    void kept_with_the_pages() {
        QFETCH(QString, operation);
        QFETCH(QList<int>, widths);
        QFETCH(QList<QStringList>, annotations);
        QFETCH(QString, outline);
        QFETCH(QStringList, fields);
        QTemporaryDir folder;
        const engine::Document source = engine::Document::open(rich);
        // The null password matters for the merge, which then writes without encryption.
        const QString out = run_operation(operation, source, folder.path(), QString());
        QVERIFY(qpdf_check(out));
        QCOMPARE(page_widths(out), widths);
        const QpdfJson json(out);
        // The page count is settled before the loops, which index pages and expected lists by the
        // same number.
        QCOMPARE(json.pages().size(), widths.size());
        for (int page = 0; page < widths.size(); ++page)
            QCOMPARE(json.annotations(page), annotations[page]);
        QCOMPARE(json.outline(), outline);
        QCOMPARE(json.fields(), fields);
        // A second pass looks past the names: a widget could be listed correctly and still point
        // to an appearance that was not copied.
        for (int page = 0; page < widths.size(); ++page) {
            // Every widget keeps its appearance, and is its field's.
            const QJsonArray annots =
                json.resolve(json.object(json.pages()[page]).value("/Annots")).toArray();
            for (const QJsonValue& annot : annots) {
                const QJsonObject widget = json.resolve(annot).toObject();
                if (widget.value("/Subtype") != "/Widget")
                    continue;
                // The normal appearance under /AP /N must be a reference to a form XObject in the
                // output itself.
                const QJsonValue normal = json.resolve(widget.value("/AP")).toObject().value("/N");
                QCOMPARE(json.object(normal.toString()).value("/Subtype").toString(), QString("/Form"));
            }
        }
        QCOMPARE(json.info("/Title"), QString("Relazione"));
        QCOMPARE(json.info("/Author"), QString("Maria Rossi"));
        QVERIFY(json.has_metadata());
    }

    void the_form_and_the_page_keep_their_settings() {
        QTemporaryDir folder;
        const engine::Document source = engine::Document::open(rich);
        const QString out = run_operation("extract 1-1", source, folder.path());
        // The file is uncompressed first, because names and text inside compressed streams could
        // not be found by a plain search of the bytes.
        const QByteArray qdf = qpdf_uncompressed(out);
        QVERIFY(qdf.contains("/NeedAppearances true"));
        // The default appearance names the font /Helv, which is looked up in /DR; one without the
        // other would leave the fields without their font.
        QVERIFY(qdf.contains("/DA (/Helv 0 Tf 0 g)"));
        QVERIFY(qdf.contains("/DR"));
        QVERIFY(qdf.contains("Titolo XMP"));
        QVERIFY(qdf.contains("/Tabs /S"));
        QVERIFY(qdf.contains("/S /Transparency"));
    }

    void every_listing_is_a_page_of_its_own_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the same page added twice") << "page twice";
        QTest::newRow("the same file merged twice") << "file twice";
    }
    void every_listing_is_a_page_of_its_own() {
        QFETCH(QString, how);
        QTemporaryDir folder;
        const QString out = QDir(folder.path()).filePath("out.pdf");
        const engine::Document source = engine::Document::open(rich);
        if (how == "page twice") {
            // The writer is used directly here, since adding one page twice to a single output is
            // not something the merge of whole files shows.
            engine::PageWriter writer;
            writer.add_pages(source, 0, 0);
            writer.add_pages(source, 0, 0);
            writer.write(out);
        } else {
            ops::merge_documents({&source, &source}, out);
        }
        const QpdfJson json(out);
        const QStringList pages = json.pages();
        QCOMPARE(pages.size(), how == "page twice" ? 2 : 6);
        // The entries are object references, so duplicates in the set would mean one page object
        // listed twice, and a change to one copy would then show in the other.
        QCOMPARE(QSet<QString>(pages.begin(), pages.end()).size(), pages.size());
        // Each copy's annotations are its own objects, naming their own page.
        const QJsonArray first = json.object(pages[0]).value("/Annots").toArray();
        // The second copy of page 1 is at index 1 when the page alone was added, and at index 3
        // when a whole file of three pages came before it.
        const QJsonArray second = json.object(pages[how == "page twice" ? 1 : 3]).value("/Annots").toArray();
        // Added alone, the page's links to pages left out go.
        QCOMPARE(first.size(), how == "page twice" ? 3 : 5);
        QCOMPARE(second.size(), first.size());
        // The references are compared, not the contents: equal looking annotations are expected,
        // shared objects are not.
        for (int i = 0; i < first.size(); ++i)
            QVERIFY(first[i] != second[i]);
        QCOMPARE(json.annotations(how == "page twice" ? 1 : 3).filter("P!"), QStringList{});
        // pdfinfo counts the pages as a second reader that shares no code with qpdf.
        QCOMPARE(run_tool("pdfinfo", {out}).output.contains(QString("Pages:           %1").arg(pages.size())),
                 true);
    }

    void outputs_of_a_protected_source_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("operation");
        // Three kinds of protection times three operations give nine rows.
        for (const QString kind : {"user and owner", "owner only", "RC4, user and owner"})
            for (const QString operation : {"extract 1-2", "split 2", "merge twice"})
                QTest::newRow(qPrintable(kind + ", " + operation)) << kind << operation;
    }
    void outputs_of_a_protected_source() {
        QFETCH(QString, kind);
        QFETCH(QString, operation);
        QTemporaryDir folder;
        // For "owner only" this is an empty string, not a null one, so run_operation still asks
        // the merge to keep the protection.
        const QString user = kind == "owner only" ? QString("") : QString("utente");
        const QString source_path = QDir(folder.path()).filePath("source.pdf");
        // A 128-bit key with AES turned off means RC4; 256 bits means AES. qpdf refuses to write
        // RC4 without --allow-weak-crypto, which is why the call below passes it.
        const QStringList method =
            kind.startsWith("RC4") ? QStringList{"128", "--use-aes=n"} : QStringList{"256"};
        QCOMPARE(run_tool("qpdf", QStringList{"--allow-weak-crypto", "--encrypt", user, "padrone"} + method +
                                      QStringList{"--print=none", "--modify=none", "--", rich, source_path})
                     .exit_code,
                 0);
        const Protection before = protection_of(source_path, user);
        QVERIFY(!before.owner);
        // Proves that the source is really restricted. Without it, the later comparison of
        // permissions could pass on two empty lists.
        QVERIFY(before.permissions.contains("print high resolution: not allowed"));

        // A folder apart from the source's, so the output cannot land among the files the test
        // reads.
        QTemporaryDir out_folder;
        const engine::Document source = open_unlocked(source_path, user);
        const QString out = run_operation(operation, source, out_folder.path(), user);
        const Protection after = protection_of(out, user);
        QVERIFY(after.opens);
        // The opening password opens the copy but does not lift its restrictions, and neither does
        // the source's owner password: the copy's owner password is new.
        QVERIFY(!after.owner);
        QCOMPARE(after.permissions, before.permissions);
        QVERIFY(!protection_of(out, "padrone").owner);
        // With an empty user password the file opens without asking, so this is checked only for
        // the other two kinds.
        if (!user.isEmpty())
            QVERIFY(requires_password(out));
        // Streams and strings come through decrypted, and are encrypted anew.
        QCOMPARE(run_tool("qpdf", {"--check", "--password=" + user, out}).exit_code, 0);
        const QpdfJson json(out, user);
        QVERIFY(json.pages().size() > 0);
        // Page 2, the one split off, has no form field; the other two operations include page 1
        // and so must show its value in clear.
        if (!operation.startsWith("split"))
            QCOMPARE(json.fields().value(0), QString("nome=Maria Rossi@1"));
    }

    // Two calls in a row must give different passwords of 64 bytes each, since the copies rely on
    // an owner password that nobody is told.
    void random_owner_passwords_differ() {
        const engine::Secret one = ops::random_owner_password();
        const engine::Secret two = ops::random_owner_password();
        QCOMPARE(one.size(), size_t(64));
        QVERIFY(!one.same_as(two));
    }

    void a_dangling_reference_reads_as_null_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("pages");
        // Each operation runs on both files, six rows in all. The number at the end is the page
        // count of the source, not of the output.
        for (const QString operation : {"extract 1-1", "split 1", "merge twice"}) {
            QTest::newRow(qPrintable("qpdf's bad34, " + operation)) << "bad34.pdf" << operation << 1;
            QTest::newRow(qPrintable("content naming missing objects, " + operation))
                << "missing" << operation << 2;
        }
    }
    void a_dangling_reference_reads_as_null() {
        QFETCH(QString, file);
        QFETCH(QString, operation);
        QFETCH(int, pages);
        QTemporaryDir folder;
        // For "missing" this path names nothing and is replaced just below by a file built on the
        // spot.
        QString path = QDir(QStringLiteral(ZELKORA_TEST_DATA)).filePath(file);
        if (file == "missing") {
            // Objects 40 to 43 are past the end of the cross-reference table.
            path = write_file(
                folder.path(), "missing.pdf",
                pdf_from_objects({"<< /Type /Catalog /Pages 2 0 R /Outlines 40 0 R >>",
                                  "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 301 100]"
                                  " /Contents [5 0 R 41 0 R]"
                                  " /Resources << /XObject << /X 42 0 R >> >> /Annots [43 0 R] >>",
                                  blank_page(302), "<< /Length 8 >>\nstream\n0 0 m S\n\nendstream"}));
        }
        const engine::Document source = engine::Document::open(path);
        const QString out = run_operation(operation, source, folder.path());
        QVERIFY(qpdf_check(out));
        // Extract and split take one page here, while the merge doubles the source: 2 pages for
        // bad34.pdf and 4 for the built file.
        QCOMPARE(engine::Document::open(out).page_count(), operation == "merge twice" ? 2 * pages : 1);
    }

    void structures_that_loop_end_data() {
        QTest::addColumn<QList<QByteArray>>("objects");
        // The objects are numbered from 1 in list order, so the references inside them depend on
        // their positions; inserting one shifts all that follow.
        QTest::addColumn<QString>("outline");        // of an extract
        // The merge needs its own expectation, because the second copy's entries lead to page 2:
        // "Uno>2 Due>2".
        QTest::addColumn<QString>("merged_outline"); // of a merge of the file with itself
        QTest::addColumn<QStringList>("annotations");
        QTest::addColumn<QStringList>("fields"); // of an extract
        // Object 6 is the outline's root and 4 and 5 are its entries. Each entry must appear once
        // in the result, although following the links blindly would never end.
        const QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>";
        const QByteArray pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
        // Used by the row on fields: objects 4 and 5 are the widget and the popup, both of which
        // must survive the loop.
        const QByteArray page =
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 303 100] /Annots [4 0 R 5 0 R] >>";
        // Entry 5's /Next leads back to entry 4, and 4's child is 4 itself.
        QTest::newRow("an outline")
            << QList<QByteArray>{catalog,
                                 pages,
                                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 303 100] >>",
                                 "<< /Title (Uno) /Parent 6 0 R /Next 5 0 R /First 4 0 R /Count 1 /Dest [3 0 "
                                 "R /Fit] >>",
                                 "<< /Title (Due) /Parent 6 0 R /Next 4 0 R /Dest [3 0 R /Fit] >>",
                                 "<< /Type /Outlines /First 4 0 R /Last 5 0 R >>"}
            << "Uno>1 Due>1"
            << "Uno>1 Due>1 Uno>2 Due>2" << QStringList{} << QStringList{};
        // A widget whose field is its grandparent's parent; a popup that is its own parent and popup.
        QTest::newRow("fields and popups")
            << QList<QByteArray>{"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [7 0 R] >> >>",
                                 pages,
                                 page,
                                 "<< /Type /Annot /Subtype /Widget /FT /Tx /Parent 7 0 R /Rect [0 0 10 10] "
                                 "/P 3 0 R >>",
                                 "<< /Type /Annot /Subtype /Popup /Parent 5 0 R /Popup 5 0 R /Rect [0 0 10 "
                                 "10] >>",
                                 "<< >>",
                                 "<< /T (campo) /Parent 8 0 R /Kids [4 0 R] >>",
                                 "<< /T (sopra) /Parent 7 0 R /Kids [7 0 R] >>"}
            << ""
            << "" << QStringList{"Widget", "Popup"} << QStringList{"sopra.campo=@1"};
    }
    // The looping structures are read and copied twice over, by an extract and by a merge. A walk
    // that did not remember where it had been would hang or run out of stack instead of failing a
    // comparison. In the fields row, 7 and 8 are each other's parent, so the name must stop at
    // "sopra.campo"; the empty text before "@1" is the missing value.
    void structures_that_loop_end() {
        QFETCH(QList<QByteArray>, objects);
        QFETCH(QString, outline);
        QFETCH(QString, merged_outline);
        QFETCH(QStringList, annotations);
        QFETCH(QStringList, fields);
        QTemporaryDir folder;
        const QString path = write_file(folder.path(), "loop.pdf", pdf_from_objects(objects));
        const engine::Document source = engine::Document::open(path);
        // Both operations write to the same out.pdf, one after the other, so each output is read
        // and checked before the next replaces it.
        for (const QString operation : {"extract 1-1", "merge twice"}) {
            const QString out = run_operation(operation, source, folder.path());
            QVERIFY(qpdf_check(out));
            const QpdfJson json(out);
            QCOMPARE(json.annotations(0), annotations);
            const bool extract = operation == "extract 1-1";
            QCOMPARE(json.outline(), extract ? outline : merged_outline);
            // The expected fields describe the extract only; a merge holds the form twice, and the
            // column has no list for that.
            if (extract)
                QCOMPARE(json.fields(), fields);
        }
    }
};

// No window system is needed: this main creates only a core application.
QTEST_GUILESS_MAIN(PageKeepingTest)
#include "test_page_keeping.moc"
