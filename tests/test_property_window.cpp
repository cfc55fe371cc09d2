// The document's own properties through the window: "Proprietà documento…", the bookmarks'
// entries and dragging, "Rimuovi password…", "Permessi…" and "Rimuovi contenuti attivi…", each
// read back by qpdf or poppler, undone where it is an edit.

#include "app/main_window.h"
#include "ops/dialogs/permissions_dialog.h"
#include "ops/dialogs/properties_dialog.h"
#include "prompt/error_titles.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/property_fixtures.h"
#include "tests/support/qpdf_json.h"
#include "tests/support/reading_fixtures.h"
#include "tests/support/tool_run.h"
#include "tests/support/window_steps.h"
#include "tests/support/window_test.h"
#include "tests/support/work_wait.h"
#include "view/outline_panel.h"
#include "view/page_in_view.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTreeView>
#include <QtTest>

namespace {

// Scans pdfinfo's report for the first line starting with "Title:", drops those six characters and
// trims the padding, so "Title:   Café" gives "Café". With no such line the result is a null
// string, which QCOMPARE treats as equal to an empty one.
QString pdfinfo_title(const QString& path) {
    // "-enc UTF-8" has to agree with fromUtf8, otherwise accented titles such as "Café" would not
    // survive the round trip.
    const QString output = QString::fromUtf8(tool_output("pdfinfo", {"-enc", "UTF-8", path}));
    for (const QString& line : output.split('\n'))
        if (line.startsWith("Title:"))
            return line.mid(6).trimmed();
    return {};
}

} // namespace

// Each test queues the answers the user would give in prompt(), runs a command of the window w(),
// then checks both the window's state and the file at current_pdf with outside tools. Answers have
// to be queued before the command, because it consumes them while it runs.
class PropertyWindowTest : public WindowTest {
    Q_OBJECT

    void open(const QString& name, const QByteArray& bytes,
              const QList<std::optional<QString>>& passwords = {}) {
        // Writes `bytes` as a file in the test's folder and opens it through the same command as
        // the user. The record of prompts is cleared at the end, so later counts of boxes cover
        // only the steps that follow.
        const QString file = written_file(dir, name, bytes);
        prompt().paths << file;
        prompt().texts << passwords;
        w().open_pdf();
        QCOMPARE(w().current_pdf, file);
        QVERIFY(prompt().boxes().isEmpty());
        prompt().shown.clear();
    }
    // Waits for the outline panel to show `entries` entries of the document on show.
    void wait_for_outline(int entries) {
        // Polls instead of comparing once, because the panel fills after the command that changed
        // the document has returned. The cast keeps both sides of the comparison int.
        QTRY_COMPARE_WITH_TIMEOUT(int(w().outline->outline().entries.size()), entries, WORK_WAIT_MS);
    }
    // Makes `index` current in the tree and checks that the panel maps it to an entry, which the
    // bookmark commands then act on.
    void select(const QModelIndex& index) {
        w().outline->tree->setCurrentIndex(index);
        QVERIFY(w().outline->selected_entry() >= 0);
    }

private slots:
    void properties_are_shown_edited_and_undone() {
        // The doubled backslash leaves \351 for the PDF reader: an octal escape in a PDF string,
        // 233 in decimal, which is "é". Hence the "Café" expected below.
        open("info.pdf", info_pdf("(Caf\\351)", sample_xmp()));
        QAction* entry = menu_entry(w(), "File", "Proprietà documento…");
        QVERIFY(entry);
        QStringList fields;
        QStringList facts;
        // Runs while the dialog is up. The fields are read before set_options overwrites them, so
        // `fields` holds what the document had and the accepted dialog carries the new values.
        prompt().dialogs << [&](QDialog& shown) {
            auto& dialog = dynamic_cast<PropertiesDialog&>(shown);
            fields << dialog.title->text() << dialog.author->text() << dialog.subject->text()
                   << dialog.keywords->text();
            // Joins each row's label and value with nothing between them: "Versione PDF:" and
            // "1.7" become "Versione PDF:1.7", the form looked for below.
            for (int row = 0; row < dialog.facts->rowCount(); ++row)
                facts << qobject_cast<QLabel*>(dialog.facts->itemAt(row, QFormLayout::LabelRole)->widget())
                                 ->text() +
                             qobject_cast<QLabel*>(
                                 dialog.facts->itemAt(row, QFormLayout::FieldRole)->widget())
                                 ->text();
            dialog.set_options({"Relazione", "Bianca", "Conti", "uno"});
            return int(QDialog::Accepted);
        };
        entry->trigger();
        QCOMPARE(fields, (QStringList{"Café", "Anna", "", ""}));
        QVERIFY2(facts.contains("Produttore:Prova"), qPrintable(facts.join('|')));
        QVERIFY(facts.contains("Versione PDF:1.7"));
        QVERIFY(facts.contains("Cifratura:nessuna"));
        QVERIFY(facts.contains("JavaScript:no"));
        QVERIFY(w().dirty);
        QCOMPARE(pdfinfo_title(w().current_pdf), QString("Relazione"));
        // The title is kept twice, in the document information and in the XMP metadata, so both
        // are read back. Matching from ">" to the closing tag demands the whole text of the list
        // item.
        const QString xmp = QString::fromUtf8(tool_output("pdfinfo", {"-meta", w().current_pdf}));
        QVERIFY2(xmp.contains(">Relazione</rdf:li>") && xmp.contains(">Bianca</rdf:li>"), qPrintable(xmp));
        w().undo_edit();
        QVERIFY(!w().dirty);
        QCOMPARE(pdfinfo_title(w().current_pdf), QString("Café"));
    }

    void bookmarks_are_edited_from_the_panel() {
        open("outline.pdf", looping_outline_pdf());
        wait_for_outline(3);
        QTreeView* tree = w().outline->tree;
        QStringList labels;
        for (QAction* action : tree->actions())
            labels << visible_text(action);
        QCOMPARE(labels, (QStringList{"Aggiungi segnalibro", "Rinomina segnalibro", "Elimina segnalibro"}));
        QAbstractItemModel* model = tree->model();

        // Nothing chosen: renaming says so.
        w().rename_bookmark();
        QCOMPARE(prompt().boxes().size(), 1);
        QCOMPARE(prompt().boxes().first().kind, QString("information"));
        prompt().shown.clear();

        // Added after the entry chosen, leading to the page in view.
        const QModelIndex due = model->index(1, 0);
        // Emitting the signal stands in for a mouse click and moves the view, but does not change
        // the tree's current index, hence the separate select() below. Pages count from 0 here, so
        // 2 is the page the outline string writes as "Tre>3".
        emit tree->clicked(model->index(0, 0, due));
        QCOMPARE(view::page_in_view(*w().viewer), 2);
        select(model->index(0, 0, due));
        prompt().texts << QString("Città");
        w().add_bookmark();
        QCOMPARE(prompt().shown.first(), (Shown{"text", "Nuovo segnalibro", "Titolo"}));
        // In this notation each entry is title>page, with its children in brackets after it.
        // "Città" lands beside "Tre", under "Due", and takes page 3 from the view.
        QCOMPARE(QpdfJson(w().current_pdf).outline(), QString("Uno>1 Due>2 (Tre>3 Città>3)"));
        // The panel must have caught up with the edited file before new indexes are taken from its
        // model.
        wait_for_outline(4);

        select(model->index(0, 0));
        prompt().texts << QString("Primo €");
        w().rename_bookmark();
        QCOMPARE(QpdfJson(w().current_pdf).outline(), QString("Primo €>1 Due>2 (Tre>3 Città>3)"));
        QTRY_COMPARE_WITH_TIMEOUT(model->index(0, 0).data().toString(), QString("Primo €"), WORK_WAIT_MS);

        // Dragged: "Primo €" dropped onto "Città" goes under it.
        const QModelIndex primo = model->index(0, 0);
        // "Città" is the second child of "Due", itself the second top-level entry, hence row 1
        // inside row 1.
        const QModelIndex citta = model->index(1, 0, model->index(1, 0));
        // mimeData hands its object to the caller, so the test deletes it after the drop.
        QMimeData* dragged = model->mimeData({primo});
        QVERIFY(dragged);
        // Row -1 with a valid parent means onto the item, not between its children. The model
        // answers false although the move goes ahead: the drop is not reported as taken, and the
        // new order arrives through the edited file, polled for below.
        QVERIFY(!model->dropMimeData(dragged, Qt::MoveAction, -1, 0, citta));
        delete dragged;
        QTRY_COMPARE_WITH_TIMEOUT(QpdfJson(w().current_pdf).outline(),
                                  QString("Due>2 (Tre>3 Città>3 (Primo €>1))"), WORK_WAIT_MS);
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 1, WORK_WAIT_MS);

        // "Due" is now the only top-level entry and holds all the others, so deleting it empties
        // the outline and the panel turns to its empty note.
        select(model->index(0, 0));
        w().delete_bookmark();
        QCOMPARE(QpdfJson(w().current_pdf).outline(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(w().outline->currentWidget(),
                                  static_cast<QWidget*>(w().outline->empty_note), WORK_WAIT_MS);
        QVERIFY(prompt().boxes().isEmpty());

        // Each one a step of its own.
        w().undo_edit();
        // Four edits were made: add, rename, move, delete. The first undo brings back the deleted
        // tree; the three after it reach the unmodified document with its three entries.
        QCOMPARE(QpdfJson(w().current_pdf).outline(), QString("Due>2 (Tre>3 Città>3 (Primo €>1))"));
        w().undo_edit();
        w().undo_edit();
        w().undo_edit();
        QVERIFY(!w().dirty);
        wait_for_outline(3);
    }

    void the_password_is_removed_only_with_the_right_to() {
        const QString plain = written_file(dir, "plain.pdf", info_pdf("(Chiuso)"));
        const QString locked = dir.filePath("chiuso.pdf");
        QCOMPARE(qpdf_encrypt(plain, locked, "utente", "capo", "aes-256").exit_code, 0);
        const QString forbidding = dir.filePath("vietato.pdf");
        // Same passwords as the other file, but with modification forbidden to whoever opens it
        // with the user password "utente".
        QCOMPARE(
            run_tool("qpdf", {"--encrypt", "utente", "capo", "256", "--modify=none", "--", plain, forbidding})
                .exit_code,
            0);

        QVERIFY(!w().remove_password_action->isEnabled());
        open("plain_again.pdf", info_pdf("(Chiuso)"));
        QVERIFY(!w().remove_password_action->isEnabled());

        prompt().paths << forbidding;
        prompt().texts << QString("utente");
        w().open_pdf();
        prompt().shown.clear();
        // The action is enabled for an encrypted document even when opened without the right to
        // change it; the refusal comes on running it, and the document stays current.
        QTRY_VERIFY_WITH_TIMEOUT(w().remove_password_action->isEnabled(), WORK_WAIT_MS);
        w().remove_password();
        QCOMPARE(prompt().boxes().size(), 1);
        QCOMPARE(prompt().boxes().first().title, DECRYPT_ERROR_TITLE);
        QCOMPARE(w().current_pdf, forbidding);
        prompt().shown.clear();
        w().set_permissions();
        QCOMPARE(prompt().boxes().size(), 1);
        QCOMPARE(prompt().boxes().first().title, PERMISSIONS_ERROR_TITLE);
        prompt().shown.clear();

        prompt().paths << locked;
        prompt().texts << QString("utente");
        w().open_pdf();
        prompt().shown.clear();
        const QString target = dir.filePath("chiuso_sbloccato.pdf");
        prompt().paths << target;
        w().remove_password();
        // value(0) yields a default entry when the list is empty, so building the message is
        // harmless when no box was shown.
        QVERIFY2(prompt().boxes().isEmpty(), qPrintable(prompt().boxes().value(0).text));
        // The first prompt is the save dialog: the password given on opening is not asked for
        // again. The suggested name is the document's with "_sbloccato" added.
        QCOMPARE(prompt().shown.first().kind, QString("save_file"));
        QCOMPARE(prompt().shown.first().text, QString("chiuso_sbloccato.pdf"));
        QCOMPARE(w().current_pdf, target);
        QTRY_VERIFY_WITH_TIMEOUT(!w().remove_password_action->isEnabled(), WORK_WAIT_MS);
        QVERIFY(tool_output("qpdf", {"--show-encryption", target}).contains("File is not encrypted"));
        QCOMPARE(pdfinfo_title(target), QString("Chiuso"));

        // Then permissions: opens as now (without a password), the owner's lifts them.
        prompt().dialogs << [](QDialog& shown) {
            // All permissions are cleared first and then one is ticked, so the report below must
            // show extraction allowed while printing and modifying are not.
            auto& dialog = dynamic_cast<PermissionsDialog&>(shown);
            dialog.owner->setText("capo");
            dialog.again->setText("capo");
            dialog.set_permissions(0);
            dialog.allowed[2]->setChecked(true); // copy
            return int(QDialog::Accepted);
        };
        const QString limited = dir.filePath("limitato.pdf");
        prompt().paths << limited;
        w().set_permissions();
        QVERIFY2(prompt().boxes().isEmpty(), qPrintable(prompt().boxes().value(0).text));
        QCOMPARE(w().current_pdf, limited);
        const QString shown = QString::fromUtf8(tool_output("qpdf", {"--show-encryption", limited}));
        for (const char* line : {"extract for any purpose: allowed", "print low resolution: not allowed",
                                 "modify other: not allowed"})
            QVERIFY2(shown.contains(line), line);
        // Only an owner password was set, so the file still opens without one.
        QVERIFY(!requires_password(limited));
    }

    void permission_passwords_must_match() {
        // Two empty passwords match but are still refused; an empty result means there is no
        // problem.
        QCOMPARE(owner_password_problem("", ""), QString("Scrivi la password del proprietario."));
        QCOMPARE(owner_password_problem("a", "b"), QString("Le due password non coincidono."));
        QCOMPARE(owner_password_problem("a", "a"), QString());
    }

    void merge_gives_a_bookmark_per_file() {
        const QString first = written_file(dir, "Capitoli.pdf", looping_outline_pdf());
        const QString second = written_file(dir, "Appendice.pdf", info_pdf("(Senza)"));
        QAction* entry = menu_entry(w(), "File", "Unisci PDF con un segnalibro per file…");
        QVERIFY(entry);
        const QString target = dir.filePath("unito.pdf");
        prompt().path_lists << QStringList{first, second};
        prompt().paths << target;
        entry->trigger();
        QVERIFY(prompt().boxes().isEmpty());
        QCOMPARE(w().current_pdf, target);
        // "Capitoli" has three pages, so "Appendice" starts at page 4. The first file's own
        // bookmarks are kept, one level down under the entry named after it.
        QCOMPARE(QpdfJson(target).outline(), QString("Capitoli>1 (Uno>1 Due>2 (Tre>3)) Appendice>4"));
    }

    void active_content_is_removed_and_undone() {
        open("active.pdf", active_content_pdf());
        prompt().answers << false; // the metadata stay
        w().remove_active_content();
        QCOMPARE(prompt().boxes().size(), 1);
        QCOMPARE(prompt().boxes().first().text,
                 QString("Rimossi: 7 script, 1 azione di avvio, 2 allegati, 1 azione automatica."));
        QVERIFY(w().dirty);
        // qpdf's JSON lists the document's objects, so the search finds a leftover key wherever it
        // sits, not just in the catalogue.
        const QByteArray json = tool_output("qpdf", {"--json", w().current_pdf});
        for (const char* gone : {"/JavaScript", "/EmbeddedFiles", "/OpenAction", "/AA", "/Launch"})
            QVERIFY2(!json.contains(gone), gone);
        QVERIFY(QpdfJson(w().current_pdf).has_metadata());
        w().undo_edit();
        QVERIFY(tool_output("qpdf", {"--json", w().current_pdf}).contains("/JavaScript"));
    }
};

ZELKORA_WINDOW_TEST_MAIN(PropertyWindowTest)
#include "test_property_window.moc"
