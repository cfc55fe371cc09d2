// Edits of a few pages written as incremental updates of the file they were made on: the file's
// own bytes, then only what changed, read back by qpdf and poppler; the other pages' objects as
// they were; the full rewrite where an update would not be sound; "📝 Salva con nome" writing a
// chain of updates compacted, and a signed one as it is with its signature still valid; undo and
// redo across updates.

#include "app/main_window.h"
#include "engine/annotations.h"
#include "engine/document.h"
#include "engine/incremental_save.h"
#include "engine/kept_page_tree.h"
#include "engine/replace_file.h"
#include "engine/save.h"
#include "engine/signing.h"
#include "engine/written_check.h"
#include "ops/annotate.h"
#include "ops/form_fill.h"
#include "overlay/stamping.h"
#include "tests/support/damaged_object_pdf.h"
#include "tests/support/fixtures.h"
#include "tests/support/form_pdf.h"
#include "tests/support/independent_reader.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/qpdf_json.h"
#include "tests/support/raw_pdf.h"
#include "tests/support/signing_identities.h"
#include "tests/support/tool_run.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "view/pdf_viewer.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// qpdf's --check of a file, opened with `password` when given.
QString qpdf_report(const QString& path, const QString& password = {}) {
    QStringList arguments{"--check"};
    if (!password.isEmpty())
        arguments << "--password=" + password;
    const ToolRun run = run_tool("qpdf", arguments << path);
    return run.exit_code == 0 ? QString() : run.output + " (exit " + QString::number(run.exit_code) + ")";
}

// Page `page` (from 1) as poppler draws it, small.
QByteArray poppler_page(const QString& path, int page, const QString& password = {}) {
    QStringList arguments{"-r", "20", "-f", QString::number(page), "-l", QString::number(page)};
    if (!password.isEmpty())
        arguments << "-upw" << password;
    return tool_output("pdftoppm", arguments << path);
}

// Page `page`'s text as pdftotext reads it.
QString poppler_page_text(const QString& path, int page, const QString& password = {}) {
    QStringList arguments{"-f", QString::number(page), "-l", QString::number(page)};
    if (!password.isEmpty())
        arguments << "-upw" << password;
    return QString::fromUtf8(tool_output("pdftotext", arguments << path << "-"));
}

engine::NewAnnotation square(int page, const QRectF& rect = QRectF(100, 100, 200, 80)) {
    engine::NewAnnotation a;
    a.kind = engine::AnnotationKind::Square;
    a.page = page;
    a.rect = rect;
    return a;
}

// A picture of dark ink, as a text box's or a signature's PNG.
QString write_picture(const QString& path) {
    QImage picture(240, 60, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.fillRect(QRect(10, 10, 220, 40), Qt::black);
    painter.end();
    picture.save(path, "PNG");
    return path;
}

// A hybrid file: a classic cross-reference table whose trailer also names, in /XRefStm, a
// cross-reference stream (here listing only itself), as files written for older and newer readers
// alike are.
QByteArray hybrid_pdf() {
    const QByteArray entry(7, '\0');
    QByteArray bytes = pdf_from_objects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
         blank_page(300), blank_page(400),
         "<< /Type /XRef /Size 6 /W [1 4 2] /Index [5 1] /Length 7 >>\nstream\n" + entry + "\nendstream"},
        "/XRefStm 0000000000");
    const qsizetype at = bytes.indexOf("5 0 obj");
    const QByteArray offset = QByteArray::number(at).rightJustified(10, '0');
    bytes.replace(bytes.indexOf("/XRefStm 0000000000") + 9, 10, offset);
    // Its one entry: in use, at its own offset, generation 0.
    const qsizetype data = bytes.indexOf("stream\n", at) + 7;
    bytes[data] = 1;
    for (int i = 0; i < 4; ++i)
        bytes[data + 1 + i] = char((at >> (8 * (3 - i))) & 0xff);
    return bytes;
}

// How many cross-reference sections a file ends with: one per revision.
int revisions(const QByteArray& bytes) {
    return int(bytes.count("startxref"));
}

// Two pages 300 and 400 points wide, objects 3 and 4 under the /Pages node 2.
QByteArray two_pages_pdf() {
    return pdf_from_objects({"<< /Type /Catalog /Pages 2 0 R >>",
                             "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", blank_page(300),
                             blank_page(400)});
}

// `bytes` followed by an incremental update holding `object` as object `num`.
QByteArray with_update(const QByteArray& bytes, int num, const QByteArray& object) {
    const qsizetype at = bytes.lastIndexOf("startxref");
    const QByteArray previous = bytes.mid(at + 9).trimmed().split('\n').value(0).trimmed();
    QByteArray out = bytes;
    if (!out.endsWith('\n'))
        out += '\n';
    const qsizetype offset = out.size();
    out += QByteArray::number(num) + " 0 obj\n" + object + "\nendobj\n";
    const qsizetype table = out.size();
    out += "xref\n0 1\n0000000000 65535 f \n" + QByteArray::number(num) + " 1\n" +
           QByteArray::number(offset).rightJustified(10, '0') +
           " 00000 n \ntrailer\n<< /Size 5 /Root 1 0 R /Prev " + previous + " >>\nstartxref\n" +
           QByteArray::number(table) + "\n%%EOF\n";
    return out;
}

} // namespace

class IncrementalEditsTest : public WindowTest {
    Q_OBJECT
    SigningIdentities ids;

    QString plain(const QString& name, int pages = 3) {
        const QString file = path(name);
        write_pdf(file, pages_of(pages));
        return file;
    }
    QString signed_copy(const QString& source, const QString& name) {
        const QString target = path(name);
        engine::Document doc = engine::Document::open(source);
        engine::SigningRequest request;
        request.reason = "Approvazione";
        engine::ReplacementFile out(target);
        engine::sign_document(
            doc, engine::SigningKey::from_p12(ids.p12, engine::Secret(SigningIdentities::P12_PASSWORD)),
            request, out);
        out.commit();
        return target;
    }
    // An edit through the window's own routine: an annotation on page `page`, work file of `kind`.
    bool annotate(const QString& kind, const engine::NewAnnotation& annotation) {
        return w().edit_document(
            kind, "Annotazioni", "Errore annotazione",
            [&](engine::Document& doc, const QString& target, const engine::WorkProgress&) {
                ops::write_annotation(doc, annotation, target);
            });
    }
    QStringList annotations(const QString& file, int index) { return QpdfJson(file).annotations(index); }

private slots:
    void initTestCase() { QVERIFY(ids.make()); }

    void edits_are_updates_of_their_file_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("page"); // 0-based
        QTest::addColumn<QString>("password");
        const QString three = plain("three.pdf");
        QTest::newRow("annotation") << three << "annotation" << 1 << QString();
        QTest::newRow("text box") << three << "text box" << 1 << QString();
        QTest::newRow("annotation removed") << three << "removal" << 1 << QString();
        write_form_pdf(path("form.pdf"));
        QTest::newRow("form value") << path("form.pdf") << "form" << 0 << QString();
        const QString packed = path("packed.pdf");
        QCOMPARE(run_tool("qpdf", {"--object-streams=generate", three, packed}).exit_code, 0);
        QTest::newRow("cross-reference streams") << packed << "annotation" << 1 << QString();
        for (const char* method : {"aes-256", "rc4-128"}) {
            const QString locked = path(QString("locked_%1.pdf").arg(method));
            QCOMPARE(qpdf_encrypt(three, locked, "utente", "padrone", method).exit_code, 0);
            QTest::newRow(qPrintable(QString("encrypted %1").arg(method)))
                << locked << "text box" << 1 << QString("utente");
        }
    }
    void edits_are_updates_of_their_file() {
        QFETCH(QString, source);
        QFETCH(QString, edit);
        QFETCH(int, page);
        QFETCH(QString, password);
        const QString target = path("updated.pdf");
        QFile::remove(target);
        QString from = source;
        if (edit == "removal") {
            // An annotation made first, then taken out again by the edit under test.
            from = path("annotated.pdf");
            engine::Document doc = engine::Document::open(source);
            ops::write_annotation(doc, square(page), from);
        }
        engine::WrittenAs written = engine::WrittenAs::Rewrite;
        {
            engine::Document doc = engine::Document::open(from);
            if (!password.isEmpty())
                QVERIFY(doc.authenticate(engine::Secret(password)));
            if (edit == "annotation") {
                engine::add_annotation(doc, square(page));
            } else if (edit == "removal") {
                engine::delete_annotation(doc, page, 0);
            } else if (edit == "form") {
                engine::fill_form(doc, {{"nome", "Anna"}});
            } else {
                const QString picture = write_picture(path("box.png"));
                overlay::write_stamped(doc, {Stamp{page, QRectF(50, 60, 240, 60), picture}}, target);
            }
            if (edit != "text box")
                written = engine::save_changes(doc, target);
        }
        if (edit == "text box") {
            engine::Document written_doc = engine::Document::open(target);
            if (!password.isEmpty())
                QVERIFY(written_doc.authenticate(engine::Secret(password)));
            written =
                engine::has_updates(written_doc) ? engine::WrittenAs::Update : engine::WrittenAs::Rewrite;
        }
        QCOMPARE(written, engine::WrittenAs::Update);
        const QByteArray before = contents(from);
        const QByteArray after = contents(target);
        // The file's own bytes, then one more revision.
        QVERIFY(after.startsWith(before));
        QCOMPARE(revisions(after), revisions(before) + 1);
        QCOMPARE(qpdf_report(target, password), QString());
        if (!password.isEmpty())
            QVERIFY(requires_password(target));

        // Every other page is the very objects it was.
        const QpdfJson old_json(from, password);
        const QpdfJson new_json(target, password);
        QCOMPARE(new_json.pages(), old_json.pages());
        for (int i = 0; i < old_json.pages().size(); ++i) {
            if (i == page)
                continue;
            const QJsonObject object = old_json.object(old_json.pages()[i]);
            QCOMPARE(new_json.object(old_json.pages()[i]), object);
            QCOMPARE(new_json.resolve(object.value("/Contents")),
                     old_json.resolve(object.value("/Contents")));
            QCOMPARE(poppler_page(target, i + 1, password), poppler_page(from, i + 1, password));
        }
        // The changed page as poppler reads it: its text still there, its drawing changed.
        const QString text = poppler_page_text(target, page + 1, password);
        if (edit == "form")
            QCOMPARE(text, "Anna\n\n" + poppler_page_text(from, page + 1, password));
        else
            QCOMPARE(text, poppler_page_text(from, page + 1, password));
        QVERIFY(poppler_page(target, page + 1, password) != poppler_page(from, page + 1, password));
        if (edit == "annotation")
            QCOMPARE(new_json.annotations(page), QStringList{"Square"});
        if (edit == "removal")
            QCOMPARE(new_json.annotations(page), QStringList{});
        if (edit == "form")
            QVERIFY(new_json.fields().contains("nome=Anna@1"));
    }

    void a_damaged_update_is_refused() {
        const QString source = plain("checked.pdf");
        const QString target = path("checked_out.pdf");
        // The update's table and trailer overwritten before the check reads them.
        engine::testing::set_before_verify([](const QString& written) {
            QFile file(written);
            if (!file.open(QIODevice::ReadWrite) || !file.seek(file.size() - 200))
                return;
            file.write(QByteArray(150, 'x'));
        });
        engine::Document doc = engine::Document::open(source);
        engine::add_annotation(doc, square(1));
        QVERIFY_THROWS_EXCEPTION(engine::Error, engine::save_changes(doc, target));
        engine::testing::set_before_verify({});
        QVERIFY(!QFile::exists(target));
    }

    // Where an update would not be read as the document, the edit is written whole.
    void unsound_updates_are_written_whole_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("repaired") << damaged_pdf("bad xref offset");
        QTest::newRow("hybrid") << hybrid_pdf();
    }
    void unsound_updates_are_written_whole() {
        QFETCH(QByteArray, bytes);
        const QString source = write_file(dir.path(), "unsound.pdf", bytes);
        if (QTest::currentDataTag() == QString("hybrid"))
            QCOMPARE(qpdf_report(source), QString());
        const QString target = path("unsound_out.pdf");
        engine::Document doc = engine::Document::open(source);
        engine::add_annotation(doc, square(1, QRectF(10, 10, 50, 40)));
        QCOMPARE(engine::save_changes(doc, target), engine::WrittenAs::Rewrite);
        QCOMPARE(revisions(contents(target)), 1);
        QCOMPARE(qpdf_report(target), QString());
        QCOMPARE(annotations(target, 1), QStringList{"Square"});
    }

    // An edit takes its pages from the view's reading instead of loading every object first, so
    // MuPDF's repair of a damaged file can come during the edit or its save and drop its changes:
    // the edit is then made again on a copy read the usual way, and succeeds.
    void a_damaged_file_is_still_edited_data() {
        QTest::addColumn<int>("damaged");
        QTest::newRow("font") << int(DamagedObject::Font);
        QTest::newRow("unreferenced") << int(DamagedObject::Unreferenced);
        QTest::newRow("edited page") << int(DamagedObject::FirstPage);
    }
    void a_damaged_file_is_still_edited() {
        QFETCH(int, damaged);
        const QString source =
            write_file(dir.path(), "damaged.pdf", damaged_object_pdf(DamagedObject(damaged)));
        open_through_window(*f, source);
        QVERIFY(w().viewer->page_numbers() && !w().viewer->page_numbers()->empty());
        QVERIFY(annotate("annotate-square", square(0, QRectF(20, 20, 100, 60))));
        QCOMPARE(prompt().boxes(), QList<Shown>{});
        const QString work = w().current_pdf;
        // Damage the edit never reached stays as the file had it, under an update that is sound.
        const ToolRun check = run_tool("qpdf", {"--check", work});
        QVERIFY2(check.exit_code == 0 || check.exit_code == 3, qPrintable(check.output));
        // poppler draws the square on the edited page, and the other page as it was.
        QVERIFY(poppler_page(work, 1) != poppler_page(source, 1));
        QCOMPARE(poppler_page(work, 2), poppler_page(source, 2));
        QCOMPARE(poppler_page_text(work, 1), poppler_page_text(source, 1));
        QCOMPARE(poppler_page_text(work, 2), poppler_page_text(source, 2));
    }

    // A new version that only appends an update leaving the page tree as it was can take the
    // pages of the previous version's reading; any other cannot.
    void an_update_keeps_the_page_tree_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("kept");
        QTest::newRow("annotation") << "annotation" << true;
        QTest::newRow("page dictionary") << "page dictionary" << true;
        QTest::newRow("page list changed") << "page list changed" << false;
        QTest::newRow("page made a node") << "page made a node" << false;
        QTest::newRow("rewritten") << "rewritten" << false;
        QTest::newRow("another file") << "another file" << false;
    }
    void an_update_keeps_the_page_tree() {
        QFETCH(QString, version);
        QFETCH(bool, kept);
        const QByteArray bytes = two_pages_pdf();
        const QString previous = write_file(dir.path(), "previous.pdf", bytes);
        const QString updated = path("updated.pdf");
        if (version == "annotation") {
            engine::Document doc = engine::Document::open(previous);
            ops::write_annotation(doc, square(0, QRectF(20, 20, 100, 60)), updated);
        } else if (version == "page dictionary") {
            write_file(dir.path(), "updated.pdf", with_update(bytes, 3, blank_page(350)));
        } else if (version == "page list changed") {
            write_file(dir.path(), "updated.pdf",
                       with_update(bytes, 2, "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 2 >>"));
        } else if (version == "page made a node") {
            write_file(dir.path(), "updated.pdf",
                       with_update(bytes, 3, "<< /Type /Pages /Kids [] /Count 0 >>"));
        } else if (version == "rewritten") {
            engine::Document doc = engine::Document::open(previous);
            engine::add_annotation(doc, square(0, QRectF(20, 20, 100, 60)));
            engine::save_document(doc, updated);
        } else {
            write_file(dir.path(), "updated.pdf",
                       with_update(two_pages_pdf().replace("300", "310"), 2, "<< >>"));
        }
        const std::vector<int> numbers = engine::page_object_numbers(engine::Document::open(previous));
        QCOMPARE(numbers, (std::vector<int>{3, 4}));
        QCOMPARE(engine::update_keeps_page_tree(engine::Document::open(updated), updated, previous, numbers),
                 kept);
    }

    // The view shows a one-page edit's version with the pages it had; a version whose update
    // changes the page tree is read in full.
    void the_view_shows_the_new_version() {
        const QString source = write_file(dir.path(), "view.pdf", two_pages_pdf());
        open_through_window(*f, source);
        QVERIFY(annotate("annotate-square", square(1, QRectF(20, 20, 100, 60))));
        QCOMPARE(*w().viewer->page_numbers(), (std::vector<int>{3, 4}));
        QCOMPARE(w().viewer->page_count(), 2);
        QCOMPARE(annotations(w().current_pdf, 1), QStringList{"Square"});
        const QByteArray edited = contents(w().current_pdf);
        QVERIFY(w().edit_document(
            "reordered", "Riordina", "Errore",
            [&](engine::Document&, const QString& target, const engine::WorkProgress&) {
                write_file(QFileInfo(target).path(), QFileInfo(target).fileName(),
                           with_update(edited, 2, "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 2 >>"));
            }));
        QCOMPARE(*w().viewer->page_numbers(), (std::vector<int>{4, 3}));
        w().undo_edit();
        QCOMPARE(*w().viewer->page_numbers(), (std::vector<int>{3, 4}));
        QCOMPARE(annotations(w().current_pdf, 1), QStringList{"Square"});
        QCOMPARE(prompt().boxes(), QList<Shown>{});
    }

    void a_signed_document_keeps_its_signature() {
        const QString signed_file = signed_copy(plain("to_sign.pdf"), "signed.pdf");
        const QString target = path("signed_annotated.pdf");
        {
            engine::Document doc = engine::Document::open(signed_file);
            ops::write_annotation(doc, square(1), target);
        }
        QVERIFY(contents(target).startsWith(contents(signed_file)));
        const QString report = run_tool("pdfsig", {"-nocert", target}).output;
        QVERIFY2(report.contains("Signature Validation: Signature is Valid."), qPrintable(report));
        QCOMPARE(annotations(target, 1), QStringList{"Square"});

        // "📝 Salva con nome" of the edited work file writes it as it is: the signature still
        // covers every byte it signed.
        open_through_window(*f, signed_file);
        QVERIFY(annotate("annotate-square", square(1)));
        const QString work = w().current_pdf;
        const QString saved = path("signed_saved.pdf");
        prompt().paths << saved;
        w().save_as_pdf();
        QCOMPARE(contents(saved), contents(work));
        const QString saved_report = run_tool("pdfsig", {"-nocert", saved}).output;
        QVERIFY2(saved_report.contains("Signature Validation: Signature is Valid."),
                 qPrintable(saved_report));
    }

    void save_as_compacts_a_chain_of_updates() {
        const QString source = plain("chain.pdf", 4);
        open_through_window(*f, source);
        QVERIFY(annotate("annotate-square", square(1)));
        QVERIFY(annotate("annotate-circle", [] {
            engine::NewAnnotation a = square(2);
            a.kind = engine::AnnotationKind::Circle;
            return a;
        }()));
        // Taken out again: a compacted file keeps nothing of it.
        QVERIFY(
            w().edit_document("annotate-delete", "Annotazioni", "Errore annotazione",
                              [&](engine::Document& doc, const QString& target, const engine::WorkProgress&) {
                                  ops::write_annotation_removal(doc, 1, 0, target);
                              }));
        const QByteArray work = contents(w().current_pdf);
        QCOMPARE(revisions(work), 4);
        QVERIFY(work.startsWith(contents(source)));

        const QString saved = path("chain_saved.pdf");
        prompt().paths << saved;
        w().save_as_pdf();
        QCOMPARE(prompt().progress_titles.value(prompt().progress_titles.size() - 1),
                 QString("Salva con nome"));
        const QByteArray bytes = contents(saved);
        QCOMPARE(revisions(bytes), 1);
        QCOMPARE(qpdf_report(saved), QString());
        QVERIFY(!engine::has_updates(engine::Document::open(saved)));
        const QpdfJson json(saved);
        QCOMPARE(json.annotations(1), QStringList{});
        QCOMPARE(json.annotations(2), QStringList{"Circle"});
        QVERIFY(!qpdf_uncompressed(saved).contains("/Subtype /Square"));
        QCOMPARE(w().current_pdf, saved);
        QVERIFY(!w().dirty);
    }

    void undo_and_redo_across_updates() {
        const QString source = plain("steps.pdf");
        open_through_window(*f, source);
        QVERIFY(annotate("annotate-square", square(1)));
        const QString first = w().current_pdf;
        const QByteArray first_bytes = contents(first);
        QVERIFY(annotate("annotate-circle", [] {
            engine::NewAnnotation a = square(1, QRectF(100, 300, 100, 100));
            a.kind = engine::AnnotationKind::Circle;
            return a;
        }()));
        QVERIFY(contents(w().current_pdf).startsWith(first_bytes));
        QCOMPARE(annotations(w().current_pdf, 1), (QStringList{"Square", "Circle"}));

        // "Annulla" on the undo's copy: the state on show stays, and so does its history.
        const QString second = w().current_pdf;
        prompt().progress_titles.clear();
        prompt().cancel_at_update = prompt().progress_updates.size();
        w().undo_edit();
        prompt().cancel_at_update.reset();
        QCOMPARE(prompt().progress_titles, QStringList{"Annulla ellisse"});
        QCOMPARE(w().current_pdf, second);
        QCOMPARE(annotations(w().current_pdf, 1), (QStringList{"Square", "Circle"}));
        QVERIFY(w().history().can_undo());

        w().undo_edit();
        QCOMPARE(w().current_pdf, first);
        QCOMPARE(contents(w().current_pdf), first_bytes);
        QCOMPARE(annotations(w().current_pdf, 1), QStringList{"Square"});
        w().undo_edit();
        QCOMPARE(w().current_pdf, source);
        QCOMPARE(annotations(w().current_pdf, 1), QStringList{});
        w().redo_edit();
        QCOMPARE(annotations(w().current_pdf, 1), QStringList{"Square"});

        // A new edit after undo is an update of the state on show, not of the one undone.
        engine::NewAnnotation ink;
        ink.kind = engine::AnnotationKind::Ink;
        ink.page = 1;
        ink.strokes = {{QPointF(50, 50), QPointF(150, 90), QPointF(250, 60)}};
        QVERIFY(annotate("annotate-ink", ink));
        const QByteArray last = contents(w().current_pdf);
        QVERIFY(last.startsWith(first_bytes));
        QCOMPARE(revisions(last), 3);
        QCOMPARE(qpdf_report(w().current_pdf), QString());
        QCOMPARE(annotations(w().current_pdf, 1), (QStringList{"Square", "Ink"}));
        w().undo_edit();
        QCOMPARE(annotations(w().current_pdf, 1), QStringList{"Square"});
        QCOMPARE(prompt().boxes(), QList<Shown>{});
    }
};

ZELKORA_WINDOW_TEST_MAIN(IncrementalEditsTest)
#include "test_incremental_edits.moc"
