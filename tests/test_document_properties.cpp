// A document's own properties: its information and XMP, its bookmarks, its protection and its
// active content, each written and read back by qpdf or poppler.

#include "engine/active_content.h"
#include "engine/document.h"
#include "engine/document_info.h"
#include "engine/error.h"
#include "engine/outline.h"
#include "engine/outline_edit.h"
#include "engine/save.h"
#include "ops/properties.h"
#include "tests/support/independent_reader.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/property_fixtures.h"
#include "tests/support/qpdf_json.h"
#include "tests/support/reading_fixtures.h"
#include "tests/support/tool_run.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// pdfinfo's value of `key` ("Title") for the file at `path`.
QString pdfinfo_value(const QString& path, const QString& key, const QString& password = {}) {
    // The options go before the path, and a password is passed as the user password only when
    // there is one. The first output line that starts with the key and a colon wins, so "Title"
    // cannot match a longer label. An entry that is absent and one that is empty both come back as
    // an empty string.
    QStringList arguments;
    if (!password.isEmpty())
        arguments << "-upw" << password;
    const QString output = QString::fromUtf8(tool_output("pdfinfo", arguments << "-enc"
                                                                              << "UTF-8" << path));
    for (const QString& line : output.split('\n'))
        if (line.startsWith(key + ":"))
            return line.mid(key.size() + 1).trimmed();
    return {};
}

// Prints the metadata stream as poppler extracts it, so the XMP is judged apart from the
// information dictionary that pdfinfo_value mostly reflects.
QString xmp_of(const QString& path) {
    return QString::fromUtf8(tool_output("pdfinfo", {"-meta", path}));
}

// A fixed moment in UTC handed to set_document_info, so that the XMP date can be compared to the
// second: it has to come out as 2027-01-02T17:30:00Z.
const QDateTime NOW(QDate(2027, 1, 2), QTime(17, 30, 0), Qt::UTC);

} // namespace

// Each test builds a small PDF in the temporary folder, runs the engine or ops code on it, saves
// the result under another name and examines that with pdfinfo, qpdf or the engine itself. A slot
// ending in _data supplies rows, and its partner runs once for each of them. The folder belongs to
// the test object, so rows reuse the same file names and overwrite what the row before them left.
class DocumentPropertiesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString file(const QString& name, const QByteArray& bytes) { return written_file(dir, name, bytes); }

private slots:
    // Each title is the source text of a PDF string object, either in parentheses with octal
    // escapes or as hexadecimal digits between angle brackets. The second column is the text that
    // has to come out.
    void information_in_any_encoding_is_read_and_written_data() {
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QString>("read");
        // The doubled backslash leaves one for the PDF parser. Octal 351 is byte E9, the é, and
        // octal 200 is byte 80, which PDFDocEncoding gives to the bullet.
        QTest::newRow("PDFDocEncoding") << QByteArray("(Caf\\351 \\200)") << QString("Café •");
        QTest::newRow("UTF-16BE with its mark")
            << QByteArray("<FEFF03A903BC03AD03B3030103B1>") << QString::fromUtf8("Ωμέγ\u0301α");
        // The mark FFFE puts the low byte first, so 4300 is U+0043, "C", and AC20 is U+20AC, the
        // euro sign.
        QTest::newRow("UTF-16LE with its mark")
            << QByteArray("<FFFE43006100660065002000AC20>") << QString("Cafe €");
        // Nothing announces the encoding here, yet the bytes must still be taken in pairs: 0043 is
        // "C" and 0069 is "i".
        QTest::newRow("UTF-16BE without a mark") << QByteArray("<004300690061006F>") << QString("Ciao");
        // After the three bytes of the mark, C3A9 is a single é in UTF-8. Read byte by byte it
        // would give two characters.
        QTest::newRow("UTF-8 with its mark") << QByteArray("<EFBBBF436166C3A9>") << QString("Café");
    }
    // Reads the facts of the file, then writes twice: first with the title left alone, then with a
    // new title and no author. The second write starts from the output of the first.
    void information_in_any_encoding_is_read_and_written() {
        QFETCH(QByteArray, title);
        QFETCH(QString, read);
        const QString path = file("info.pdf", info_pdf(title));
        engine::Document doc = engine::Document::open(path);
        const engine::DocumentFacts facts = engine::document_facts(doc);
        QCOMPARE(facts.info.title, read);
        // The fixture's other entries are the same in every row, so a title in an unusual encoding
        // must not disturb how they are read.
        QCOMPARE(facts.info.author, QString("Anna"));
        QCOMPARE(facts.producer, QString("Prova"));
        QCOMPARE(facts.created, QDateTime(QDate(2026, 3, 15), QTime(8, 30), Qt::UTC));
        QCOMPARE(facts.version, QString("1.7"));
        QCOMPARE(facts.first_page, QSizeF(200, 100));

        // The title kept as it is keeps its bytes; the others are written in whichever encoding
        // holds them.
        const QString same = dir.filePath("same.pdf");
        engine::DocumentInfo info = facts.info;
        // The euro sign has a place in PDFDocEncoding while the Japanese keywords below do not, so
        // the two values cover both a one-byte and a UTF-16 string.
        info.subject = "Oggetto €";
        info.keywords = QString::fromUtf8("日本語, prova");
        ops::write_properties(doc, info, same);
        // As poppler reads the file's own bytes, whether or not it reads them as we do.
        QCOMPARE(pdfinfo_value(same, "Title"), pdfinfo_value(path, "Title"));
        QCOMPARE(pdfinfo_value(same, "Subject"), QString("Oggetto €"));
        QCOMPARE(pdfinfo_value(same, "Keywords"), QString::fromUtf8("日本語, prova"));

        const QString changed = dir.filePath("changed.pdf");
        info.title = QString::fromUtf8("Titolo nuovo: Ελληνικά");
        info.author.clear();
        engine::Document again = engine::Document::open(same);
        ops::write_properties(again, info, changed);
        QCOMPARE(pdfinfo_value(changed, "Title"), info.title);
        // An empty result from pdfinfo could be a missing line or a blank one, so qpdf's view of
        // the same entry is compared as well.
        QCOMPARE(pdfinfo_value(changed, "Author"), QString());
        QCOMPARE(QpdfJson(changed).info("/Author"), QString());
        // write_properties takes no time, so the date can only be checked for being there. The
        // exact value is tested through set_document_info, which is given NOW.
        QVERIFY(!pdfinfo_value(changed, "ModDate").isEmpty());
    }

    void text_strings_are_encoded_as_pdf_readers_expect_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Latin") << QString("Café") << QByteArray("Caf\xe9");
        // The bullet is U+2022 in Unicode but fits in the one byte 80, so no UTF-16 is needed for
        // it.
        QTest::newRow("bullet in PDFDocEncoding") << QString("•") << QByteArray("\x80");
        QTest::newRow("Greek") << QString("Ω") << QByteArray("\xfe\xff\x03\xa9", 4);
        // In a one-byte encoding these two letters would be FE FF, the very mark of UTF-16BE, and
        // would be read back as an empty string. They must therefore be written as UTF-16: the
        // mark, then 00FE and 00FF, six bytes in all. The length is given because the zero byte
        // would otherwise end the literal.
        QTest::newRow("looks like a mark") << QString("þÿ") << QByteArray("\xfe\xff\x00\xfe\x00\xff", 6);
    }
    void text_strings_are_encoded_as_pdf_readers_expect() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // The two functions are checked in both directions on the same pair, so each row also
        // proves that the text survives the round trip.
        QCOMPARE(engine::detail::encoded_text_string(text), bytes);
        QCOMPARE(engine::detail::decoded_text_string(bytes), text);
    }

    // The flag tells whether the XMP can be brought up to date. Packets without any property, or
    // even without a description to put them in, still have to end up with the new values.
    void xmp_follows_the_information_data() {
        QTest::addColumn<QByteArray>("xmp");
        QTest::addColumn<bool>("updated");
        QTest::newRow("elements and attributes") << sample_xmp() << true;
        QTest::newRow("empty description")
            << QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                          "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                          "rdf:about=\"\"/></rdf:RDF></x:xmpmeta>")
            << true;
        QTest::newRow("no description")
            << QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                          "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"></rdf:RDF></x:xmpmeta>")
            << true;
        // The title element is not closed before its parent ends, so this is not well-formed XML.
        // Such a packet has to be kept as it is, while the information dictionary is still
        // written.
        QTest::newRow("broken") << QByteArray("<x:xmpmeta><rdf:RDF><dc:title>Vecchio</rdf:RDF>") << false;
    }
    void xmp_follows_the_information() {
        QFETCH(QByteArray, xmp);
        QFETCH(bool, updated);
        engine::Document doc = engine::Document::open(file("xmp.pdf", info_pdf("(Vecchio)", xmp)));
        // The title holds an ampersand and angle brackets, which must be escaped in the XML and
        // come back unchanged when it is parsed.
        engine::DocumentInfo info{"Nuovo & <titolo>", "Zoë", "Di che parla", "uno, due"};
        engine::set_document_info(doc, info, NOW);
        const QString target = dir.filePath("xmp_out.pdf");
        engine::save_document(doc, target);
        QCOMPARE(pdfinfo_value(target, "Title"), info.title);
        const QString written = xmp_of(target);
        if (!updated) {
            // Both sides are trimmed, so white space around the packet in the tool's output does
            // not count as a change.
            QCOMPARE(written.trimmed(), QString::fromUtf8(xmp).trimmed());
            return;
        }
        QXmlStreamReader reader(written);
        QStringList values;
        // Holds the namespace and local name of the element opened last. Each piece of text that
        // is not blank is recorded under it, so an rdf:li holding "Zoë" becomes the rdf namespace
        // followed by "li=Zoë", whatever prefix the packet uses.
        QString last;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement())
                last = reader.namespaceUri().toString() + reader.name().toString();
            else if (reader.isCharacters() && !reader.isWhitespace())
                values << last + "=" + reader.text().toString();
        }
        QVERIFY2(!reader.hasError(), qPrintable(written));
        QVERIFY(values.contains("http://www.w3.org/1999/02/22-rdf-syntax-ns#li=Nuovo & <titolo>"));
        QVERIFY(values.contains(QString::fromUtf8("http://www.w3.org/1999/02/22-rdf-syntax-ns#li=Zoë")));
        QVERIFY(values.contains("http://www.w3.org/1999/02/22-rdf-syntax-ns#li=Di che parla"));
        QVERIFY(values.contains("http://ns.adobe.com/pdf/1.3/Keywords=uno, due"));
        QVERIFY(values.contains("http://ns.adobe.com/xap/1.0/ModifyDate=2027-01-02T17:30:00Z"));
        // The loop collects element text and no attributes, so the raw packet is searched for the
        // old values. One left behind in an attribute would show up here.
        QVERIFY(!written.contains("Vecchio"));
        QVERIFY(!written.contains("vecchie"));
    }

    // The fields of an edit are kind, entry, title, page, parent and position. Entries are
    // numbered from zero in reading order, so Uno is 0, Due is 1 and Tre is 2. Pages count from
    // zero too, while the expected text shows them from one. A parent of -1 is the top level and a
    // position of -1 is the end.
    void bookmarks_are_edited_data() {
        QTest::addColumn<engine::OutlineEdit>("edit");
        QTest::addColumn<QString>("outline");
        using Kind = engine::OutlineEdit::Kind;
        // As read: Uno>1 Due>2 (Tre>3), with a loop and a lying count.
        QTest::newRow("nothing: the loop goes")
            << engine::OutlineEdit{Kind::Rename, 0, "Uno", 0, -1, -1} << "Uno>1 Due>2 (Tre>3)";
        QTest::newRow("add at the end") << engine::OutlineEdit{Kind::Add, -1, "Città", 2, -1, -1}
                                        << QString("Uno>1 Due>2 (Tre>3) Città>3");
        QTest::newRow("add below") << engine::OutlineEdit{Kind::Add, -1, "Ω", 0, 1, 0}
                                   << "Uno>1 Due>2 (Ω>1 Tre>3)";
        // The page in a rename is not applied: the edit says 0, yet the entry keeps pointing to
        // page 3.
        QTest::newRow("rename") << engine::OutlineEdit{Kind::Rename, 2, "Terzo €", 0, -1, -1}
                                << "Uno>1 Due>2 (Terzo €>3)";
        QTest::newRow("delete with children")
            << engine::OutlineEdit{Kind::Remove, 1, {}, 0, -1, -1} << "Uno>1";
        // The parent number refers to the order before the move. Entry 2 is Tre, even though Tre
        // comes second once Uno has left the front.
        QTest::newRow("nest") << engine::OutlineEdit{Kind::Move, 0, {}, 0, 2, -1} << "Due>2 (Tre>3 (Uno>1))";
        QTest::newRow("to the top") << engine::OutlineEdit{Kind::Move, 2, {}, 0, -1, 0}
                                    << "Tre>3 Uno>1 Due>2";
    }
    void bookmarks_are_edited() {
        QFETCH(engine::OutlineEdit, edit);
        QFETCH(QString, outline);
        engine::Document doc = engine::Document::open(file("outline.pdf", looping_outline_pdf()));
        engine::edit_outline(doc, edit);
        const QString target = dir.filePath("outline_out.pdf");
        engine::save_document(doc, target);
        QCOMPARE(QpdfJson(target).outline(), outline);
        QVERIFY(qpdf_check(target));
        // The counts are true again: every entry is shown as read.
        engine::Document written = engine::Document::open(target);
        // The expected text has one ">" for each entry, so counting them gives the number of
        // entries the engine should read back.
        QCOMPARE(int(engine::read_outline(written).entries.size()), int(outline.count('>')));
    }

    // A function calling itself once for each level would need 50000 stack frames on this outline,
    // so editing, saving and reading must all walk it in loops.
    void a_deep_outline_is_edited_without_recursion() {
        constexpr int DEPTH = 50000;
        engine::Document doc = engine::Document::open(file("deep.pdf", nested_outline_pdf(DEPTH)));
        // Takes the innermost entry and puts it first at the top level. The old root then follows
        // at depth 0, and the chain, one entry shorter, ends at depth 49998.
        engine::edit_outline(doc, {engine::OutlineEdit::Kind::Move, DEPTH - 1, {}, 0, -1, 0});
        const QString target = dir.filePath("deep_out.pdf");
        engine::save_document(doc, target);
        engine::Document written = engine::Document::open(target);
        const engine::Outline outline = engine::read_outline(written);
        QCOMPARE(int(outline.entries.size()), DEPTH);
        QCOMPARE(outline.entries[0].depth, 0);
        QCOMPARE(outline.entries[1].depth, 0);
        QCOMPARE(outline.entries[DEPTH - 1].depth, DEPTH - 2);
    }

    void bookmark_edits_that_cannot_be_made_data() {
        QTest::addColumn<engine::OutlineEdit>("edit");
        using Kind = engine::OutlineEdit::Kind;
        // Entry 2 is a child of entry 1, so this move would make the branch its own descendant and
        // cut it off from the root.
        QTest::newRow("under itself") << engine::OutlineEdit{Kind::Move, 1, {}, 0, 2, -1};
        // The outline has entries 0 to 2, so 3 is the first number out of range.
        QTest::newRow("no such entry") << engine::OutlineEdit{Kind::Remove, 3, {}, 0, -1, -1};
        QTest::newRow("no such page") << engine::OutlineEdit{Kind::Add, -1, "x", 3, -1, -1};
        // A title made of blanks counts as empty.
        QTest::newRow("empty title") << engine::OutlineEdit{Kind::Rename, 0, "  ", 0, -1, -1};
    }
    void bookmark_edits_that_cannot_be_made() {
        QFETCH(engine::OutlineEdit, edit);
        engine::Document doc = engine::Document::open(file("outline.pdf", looping_outline_pdf()));
        QVERIFY_THROWS_EXCEPTION(engine::Error, engine::edit_outline(doc, edit));
    }

    void active_content_is_removed() {
        const QString source = file("active.pdf", active_content_pdf());
        engine::Document doc = engine::Document::open(source);
        const engine::DocumentFacts facts = engine::document_facts(doc);
        QVERIFY(facts.has_javascript);
        QVERIFY(facts.has_attachments);
        const QString kept = dir.filePath("kept_metadata.pdf");
        // The second argument says whether the metadata goes too. It is kept in this pass, so the
        // title and the XMP must survive.
        const engine::ActiveContent removed = ops::write_sanitized(doc, false, kept);
        QCOMPARE(ops::removal_summary(removed),
                 QString("Rimossi: 7 script, 1 azione di avvio, 2 allegati, 1 azione automatica."));
        // The streams are expanded first, since a name inside a compressed one would escape a
        // plain search of the bytes.
        const QByteArray written = qpdf_uncompressed(kept);
        for (const char* gone : {"/JavaScript", "/JS", "/EmbeddedFiles", "/OpenAction", "/AA", "/Launch",
                                 "/FileAttachment", "/EmbeddedFile", "calc.exe"})
            QVERIFY2(!written.contains(gone), gone);
        // The links stay, leading nowhere but the one with a destination.
        const QpdfJson json(kept);
        // The total and the number of links are both 3, which means that no annotation of another
        // kind, such as a file attachment, is left on the page.
        QCOMPARE(json.annotations(0).size(), 3);
        QCOMPARE(json.annotations(0).filter("Link").size(), 3);
        QCOMPARE(json.outline(), QString("Capitolo>-"));
        QCOMPARE(json.info("/Title"), QString("Segreto"));
        QVERIFY(json.has_metadata());

        engine::Document again = engine::Document::open(kept);
        QVERIFY(engine::find_active_content(again).scripts == 0);
        const QString bare = dir.filePath("bare.pdf");
        // This pass starts from the file already cleaned, so the summary has nothing but the
        // metadata to report.
        QCOMPARE(ops::removal_summary(ops::write_sanitized(again, true, bare)),
                 QString("Rimossi: i metadati."));
        const QpdfJson none(bare);
        QCOMPARE(none.info("/Title"), QString());
        QVERIFY(!none.has_metadata());
    }

    // The user password is "utente" and the owner password is "capo". What counts is the right to
    // modify: a user who may not print but may modify can still lift the protection.
    void protection_is_removed_only_with_the_right_to_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("restrictions");
        QTest::addColumn<bool>("removed");
        QTest::newRow("owner password") << "capo" << QStringList{"--modify=none"} << true;
        QTest::newRow("user password, changes allowed") << "utente" << QStringList{"--print=none"} << true;
        QTest::newRow("user password, changes forbidden")
            << "utente" << QStringList{"--modify=none"} << false;
    }
    void protection_is_removed_only_with_the_right_to() {
        QFETCH(QString, password);
        QFETCH(QStringList, restrictions);
        QFETCH(bool, removed);
        const QString plain = file("plain.pdf", info_pdf("(Chiuso)"));
        const QString locked = dir.filePath("locked.pdf");
        QCOMPARE(run_tool("qpdf", QStringList{"--encrypt", "utente", "capo", "256"} + restrictions +
                                      QStringList{"--", plain, locked})
                     .exit_code,
                 0);
        engine::Document doc = engine::Document::open(locked);
        // The user password is accepted here even in the row where removal is refused. Opening the
        // document and being allowed to change its protection are separate questions.
        QVERIFY(doc.authenticate(engine::Secret(password)));
        const QString target = dir.filePath("unlocked.pdf");
        // The rows share this name. The file written by an earlier row would make the checks that
        // nothing was created fail.
        QFile::remove(target);
        if (!removed) {
            QVERIFY_THROWS_EXCEPTION(engine::Error, ops::write_decrypted(doc, target));
            QVERIFY(!QFile::exists(target));
            // Setting new passwords and permissions would be another way to shed the restrictions,
            // so it needs the same right.
            QVERIFY_THROWS_EXCEPTION(engine::Error, ops::write_permissions(doc, engine::Secret("a"),
                                                                           engine::Secret("b"), 0, target));
            QVERIFY(!QFile::exists(target));
            return;
        }
        ops::write_decrypted(doc, target);
        QVERIFY(tool_output("qpdf", {"--show-encryption", target}).contains("File is not encrypted"));
        QCOMPARE(pdfinfo_value(target, "Title"), QString("Chiuso"));
    }

    void permissions_are_kept_as_asked_data() {
        QTest::addColumn<QString>("allow");
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QStringList>("forbidden");
        // Splitting the empty text gives a list with one empty word, which has to be accepted as
        // no permission at all. Extraction for accessibility is still reported as allowed.
        QTest::newRow("nothing") << "" << QStringList{"extract for accessibility"}
                                 << QStringList{"print high resolution", "extract for any purpose",
                                                "modify other",          "modify annotations",
                                                "modify forms",          "modify document assembly"};
        // The one word grants both print qualities, which qpdf reports on separate lines.
        QTest::newRow("print") << "print" << QStringList{"print high resolution", "print low resolution"}
                               << QStringList{"modify other", "extract for any purpose"};
        QTest::newRow("copy and forms")
            << "copy,forms" << QStringList{"extract for any purpose", "modify forms"}
            << QStringList{"print low resolution", "modify annotations"};
        QTest::newRow("all")
            << "print,modify,copy,annotate,forms,assemble"
            << QStringList{"print high resolution", "modify other", "extract for any purpose",
                           "modify annotations",    "modify forms", "modify document assembly"}
            << QStringList{};
    }
    void permissions_are_kept_as_asked() {
        QFETCH(QString, allow);
        QFETCH(QStringList, allowed);
        QFETCH(QStringList, forbidden);
        engine::Document doc = engine::Document::open(file("plain.pdf", info_pdf("(Aperto)")));
        const QString target = dir.filePath("permissions.pdf");
        // Opens without a password; the owner's lifts the restrictions.
        ops::write_permissions(doc, engine::Secret(), engine::Secret("proprietario"),
                               ops::permission_flags_of(allow.split(',')), target);
        QVERIFY(!requires_password(target));
        const QString shown = QString::fromUtf8(tool_output("qpdf", {"--show-encryption", target}));
        // Revision 6 of the security handler is the one for 256-bit AES, so this also pins the
        // strength of the encryption.
        QVERIFY2(shown.contains("R = 6"), qPrintable(shown));
        for (const QString& what : allowed)
            QVERIFY2(shown.contains(what + ": allowed"), qPrintable(what));
        for (const QString& what : forbidden)
            QVERIFY2(shown.contains(what + ": not allowed"), qPrintable(what));
        // With an empty user password the file opens for anyone, so the owner's is supplied
        // explicitly and qpdf says which of the two it matched.
        const QString owner =
            QString::fromUtf8(tool_output("qpdf", {"--password=proprietario", "--show-encryption", target}));
        QVERIFY(owner.contains("Supplied password is owner password"));
    }

    void unknown_permission_words_are_refused() {
        // One unknown word is enough to refuse the list, even beside a valid one, so a misspelt
        // permission is not silently dropped.
        QVERIFY_THROWS_EXCEPTION(engine::Error, ops::permission_flags_of({"print", "stampa"}));
    }
};

Q_DECLARE_METATYPE(engine::OutlineEdit)

QTEST_GUILESS_MAIN(DocumentPropertiesTest)
#include "test_document_properties.moc"
