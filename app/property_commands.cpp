// The document's own properties: its information, bookmarks, protection and active content.

#include "app/main_window.h"
#include "app/shared_routines.h"
#include "engine/active_content.h"
#include "engine/document.h"
#include "engine/document_info.h"
#include "engine/file_facts.h"
#include "engine/outline_edit.h"
#include "engine/owner_rights.h"
#include "engine/save.h"
#include "ops/dialogs/permissions_dialog.h"
#include "ops/dialogs/properties_dialog.h"
#include "ops/output_names.h"
#include "ops/properties.h"
#include "prompt/error_box.h"
#include "prompt/error_titles.h"
#include "prompt/prompt.h"
#include "view/outline_panel.h"
#include "view/page_in_view.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>

#include <exception>

namespace {

const QString BOOKMARKS = "Segnalibri";
const QString CHOOSE_BOOKMARK = "Scegli un segnalibro nel pannello Segnalibri.";

// What the protection of the document on show allows, read off the user-interface thread.
struct ProtectionState {
    // Both start false and are set only inside the work protection_state runs, so they mean
    // something only after it has returned true.
    bool encrypted = false;
    bool changeable = false;
};

// The place after entry `entry` of `outline`, among its own siblings: its parent and the position.
std::pair<int, int> place_after(const engine::Outline& outline, int entry) {
    const std::vector<engine::OutlineEntry>& entries = outline.entries;
    // With nothing selected the index is negative, and the pair {-1, -1} stands for the end of the
    // outline; an index past the last entry gets the same answer.
    if (entry < 0 || size_t(entry) >= entries.size())
        return {-1, -1};
    const int depth = entries[size_t(entry)].depth;
    int parent = -1;
    // The entries are a flat list in reading order, so the nearest earlier entry of smaller depth
    // is the parent. When the scan finds none, parent stays -1 and the entry is at the top level.
    // With depths 0, 1, 1, 2, 0, entry 2 has entry 0 as its parent.
    for (int i = entry - 1; i >= 0; --i)
        if (entries[size_t(i)].depth < depth) {
            parent = i;
            break;
        }
    int position = 0;
    // Counts the siblings from just after the parent up to and including the entry itself, so the
    // result is the position right behind it. Deeper entries in between are skipped. With depths
    // 0, 1, 1, 2, 0, entry 2 gives {0, 2}, and entry 4 gives {-1, 2}, since only entries 0 and 4
    // have depth 0.
    for (int i = parent + 1; i <= entry; ++i)
        if (entries[size_t(i)].depth == depth)
            ++position;
    return {parent, position};
}

// The user's own file the document on show comes from: its name, not a work file's, is the one
// a new file is named after.
QString users_file(const MainWindow& window) {
    return window.original_pdf.isEmpty() ? window.current_pdf : window.original_pdf;
}

} // namespace

// Needs the viewer and the outline panel built beforehand: it connects to signals of both and puts
// actions on the panel's tree and note.
void MainWindow::_build_property_entries(QMenu* file) {
    // The untyped `operation` lets one helper take both member functions and lambdas. The window
    // is the parent of each action, so the actions live as long as it does, whichever menu shows
    // them.
    auto entry = [this](QMenu* menu, const QString& label, auto operation) {
        auto* action = new QAction(label, this);
        connect(action, &QAction::triggered, this, operation);
        menu->addAction(action);
        return action;
    };
    entry(file, "Pr&oprietà documento…", &MainWindow::document_properties);
    remove_password_action = entry(file, "Rimuovi pass&word…", &MainWindow::remove_password);
    // For a protected document shown with its password.
    remove_password_action->setEnabled(false);
    // Checked again at each document shown, since the password kept belongs to the document on
    // show and may be empty for the next one.
    connect(viewer, &PDFViewer::document_shown, this,
            [this] { remove_password_action->setEnabled(!password_.empty()); });
    entry(file, "Per&messi…", &MainWindow::set_permissions);
    entry(file, "Rimuovi contenuti atti&vi…", &MainWindow::remove_active_content);
    // The lambda fixes the argument to true; connected directly, merge_files would be handed the
    // signal's own checked state, which is false for an action that can't be checked.
    entry(file, "Unisci PDF con un segnalibro per &file…", [this] { merge_files(true); });
    QMenu* bookmarks = file->addMenu("Se&gnalibri");
    add_bookmark_action = entry(bookmarks, "&Aggiungi segnalibro", &MainWindow::add_bookmark);
    rename_bookmark_action = entry(bookmarks, "&Rinomina segnalibro", &MainWindow::rename_bookmark);
    delete_bookmark_action = entry(bookmarks, "&Elimina segnalibro", &MainWindow::delete_bookmark);
    // The same entries on the panel's own menu.
    outline->tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    // These are the very actions of the menu, not copies, so a change to one, such as disabling
    // it, shows in both places.
    outline->tree->addActions({add_bookmark_action, rename_bookmark_action, delete_bookmark_action});
    outline->empty_note->setContextMenuPolicy(Qt::ActionsContextMenu);
    // An empty outline has no entry to rename or delete, so its note offers only the adding.
    outline->empty_note->addAction(add_bookmark_action);
    connect(outline, &view::OutlinePanel::move_requested, this, &MainWindow::move_bookmark);
}

// Works in two passes: the first opens the document only to read its facts for the dialog, the
// second, through edit_document, writes what the user changed. The document of the first pass is
// gone before the dialog opens.
void MainWindow::document_properties() {
    if (!require_pdf())
        return;
    engine::DocumentFacts facts;
    try {
        // Taken here, before the work starts, because the check of the current file belongs on the
        // user-interface thread; it sits within the try because it can throw.
        const DocumentSource source = current_source();
        if (!run_work("Proprietà documento", WorkCount::Pages, [&](const engine::WorkProgress&) {
                const engine::Document doc = source.open();
                facts = engine::document_facts(doc);
            }))
            return;
    } catch (const std::exception& failure) {
        show_error(prompt(), this, PROPERTIES_ERROR_TITLE, failure);
        return;
    }
    engine::DocumentInfo info;
    {
        // The block ends the dialog's life before the edit starts; only `info` outlives it.
        PropertiesDialog dialog(facts, this);
        if (prompt().run(dialog) != QDialog::Accepted)
            return;
        info = dialog.options();
    }
    // Unchanged information ends the command with nothing written, and the question about a signed
    // document is then never asked.
    if (info == facts.info || !confirm_signed_edit())
        return;
    edit_document("properties", "Proprietà documento", PROPERTIES_ERROR_TITLE,
                  [&](engine::Document& doc, const QString& target, const engine::WorkProgress&) {
                      ops::write_properties(doc, info, target);
                  });
}

namespace {

// Whether the document on show is protected and whether its protection may change; false when
// it could not be read (reported under `title`) or the user cancelled.
bool protection_state(MainWindow& window, const QString& title, ProtectionState& state) {
    try {
        const DocumentSource source = window.current_source();
        // A false result leaves `state` with its defaults, so callers must return without reading
        // it.
        return window.run_work(title, WorkCount::Pages, [&](const engine::WorkProgress&) {
            const engine::Document doc = source.open();
            state.encrypted = engine::is_encrypted(doc);
            state.changeable = engine::may_change_protection(doc);
        });
    } catch (const std::exception& failure) {
        show_error(window.prompt(), &window, title, failure);
        return false;
    }
}

} // namespace

void MainWindow::remove_password() {
    if (!require_pdf())
        return;
    ProtectionState state;
    if (!protection_state(*this, DECRYPT_ERROR_TITLE, state))
        return;
    // Comes before the look at `changeable`: a document without protection gets a plain notice,
    // not the error about locked protection.
    if (!state.encrypted) {
        prompt().message(this, MessageKind::Information, "Rimuovi password", "Il documento non è protetto.");
        return;
    }
    if (!state.changeable) {
        show_error(prompt(), this, DECRYPT_ERROR_TITLE, QString::fromUtf8(ops::PROTECTION_LOCKED));
        return;
    }
    if (!confirm_discard())
        return;
    const QString target =
        ask_save(prompt(), this, QFileInfo(current_pdf).completeBaseName() + "_sbloccato.pdf");
    if (target.isEmpty())
        return;
    // The empty secret is the password the new file opens with: it is written decrypted, so none
    // is needed.
    make_document_from_current(target, engine::Secret(), "Rimuovi password", DECRYPT_ERROR_TITLE,
                               [&](const DocumentSource& current, const engine::WorkProgress&) {
                                   engine::Document doc = current.open();
                                   ops::write_decrypted(doc, target);
                               });
}

void MainWindow::set_permissions() {
    if (!require_pdf())
        return;
    ProtectionState state;
    if (!protection_state(*this, PERMISSIONS_ERROR_TITLE, state))
        return;
    // `encrypted` is not looked at in this command: being unprotected is no reason to stop, as the
    // copy receives its protection here.
    if (!state.changeable) {
        show_error(prompt(), this, PERMISSIONS_ERROR_TITLE, QString::fromUtf8(ops::PROTECTION_LOCKED));
        return;
    }
    if (!confirm_discard())
        return;
    // Declared outside the block because both are needed after the dialog that supplies them is
    // gone.
    engine::Secret owner;
    int permissions = 0;
    {
        PermissionsDialog dialog(this);
        if (prompt().run(dialog) != QDialog::Accepted)
            return;
        // A problem with the two typed passwords ends the whole command; the dialog is not shown
        // again, and the user starts over from the menu.
        const QString problem = owner_password_problem(dialog.owner->text(), dialog.again->text());
        if (!problem.isEmpty()) {
            show_error(prompt(), this, PERMISSIONS_ERROR_TITLE, problem);
            return;
        }
        // The text has to be read before the fields are cleared, or there would be nothing left
        // for the secret to take.
        QString typed = dialog.owner->text();
        dialog.owner->clear();
        dialog.again->clear();
        owner = engine::Secret::taking(typed);
        permissions = dialog.permissions();
    }
    const QString target = ask_save(prompt(), this, ops::protected_name(users_file(*this)));
    if (target.isEmpty())
        return;
    // The copy opens as the document on show does: with the password it was opened with, or none.
    const engine::Secret user = password_.copy();
    // The call gets a copy of its own, because the work still needs `user` when it writes the
    // file.
    make_document_from_current(target, user.copy(), "Permessi", PERMISSIONS_ERROR_TITLE,
                               [&](const DocumentSource& current, const engine::WorkProgress&) {
                                   engine::Document doc = current.open();
                                   ops::write_permissions(doc, user, owner, permissions, target);
                               });
}

void MainWindow::remove_active_content() {
    if (!require_pdf())
        return;
    engine::ActiveContent found;
    try {
        const DocumentSource source = current_source();
        if (!run_work("Rimuovi contenuti attivi", WorkCount::Pages, [&](const engine::WorkProgress&) {
                const engine::Document doc = source.open();
                found = engine::find_active_content(doc);
            }))
            return;
    } catch (const std::exception& failure) {
        show_error(prompt(), this, SANITIZE_ERROR_TITLE, failure);
        return;
    }
    // The question is asked only when metadata was found; otherwise `metadata` is false without
    // asking.
    const bool metadata =
        found.metadata && prompt().question(this, "Rimuovi contenuti attivi",
                                            "Togliere anche i metadati del documento (titolo, autore, XMP)?");
    // A refusal counts as metadata not found. If metadata was all there was, the check below then
    // ends the command without writing a file.
    found.metadata = metadata;
    if (found.empty()) {
        prompt().message(this, MessageKind::Information, "Rimuovi contenuti attivi",
                         "Il documento non ha contenuti attivi.");
        return;
    }
    if (!confirm_signed_edit())
        return;
    // Filled by the writing itself, so the summary tells what was really removed rather than what
    // the first pass found. It is shown only when edit_document reports success.
    engine::ActiveContent removed;
    if (edit_document("sanitize", "Rimuovi contenuti attivi", SANITIZE_ERROR_TITLE,
                      [&](engine::Document& doc, const QString& target, const engine::WorkProgress&) {
                          removed = ops::write_sanitized(doc, metadata, target);
                      }))
        prompt().message(this, MessageKind::Information, "Rimuovi contenuti attivi",
                         ops::removal_summary(removed));
}

namespace {

// The common last step of the four bookmark commands. They only describe the change; here it is
// applied to the opened document and then saved to `target`, in that order, or the file would lack
// it.
void edit_bookmarks(MainWindow& window, const engine::OutlineEdit& edit) {
    window.edit_document("bookmark", BOOKMARKS, BOOKMARK_ERROR_TITLE,
                         [&](engine::Document& doc, const QString& target, const engine::WorkProgress&) {
                             engine::edit_outline(doc, edit);
                             engine::save_document(doc, target);
                         });
}

} // namespace

void MainWindow::add_bookmark() {
    if (!require_pdf())
        return;
    // Pages count from 0, and a negative answer, meaning no page in view, becomes the first page.
    // The suggested title counts from 1, so page 4 is offered as "Pagina 5".
    const int page = std::max(0, view::page_in_view(*viewer));
    std::optional<QString> title =
        prompt().text(this, "Nuovo segnalibro", "Titolo", false, QString("Pagina %1").arg(page + 1));
    // No value means the prompt was cancelled; a title of spaces alone is treated the same way.
    if (!title || title->trimmed().isEmpty())
        return;
    engine::OutlineEdit edit;
    edit.kind = engine::OutlineEdit::Kind::Add;
    edit.title = title->trimmed();
    edit.page = page;
    // After the entry selected, among its own; at the end otherwise.
    const auto [parent, position] = place_after(outline->outline(), outline->selected_entry());
    edit.parent = parent;
    edit.position = position;
    edit_bookmarks(*this, edit);
}

void MainWindow::rename_bookmark() {
    if (!require_pdf())
        return;
    const int entry = outline->selected_entry();
    // Must come before the prompt below, which uses the index to look up the current title.
    if (entry < 0) {
        prompt().message(this, MessageKind::Information, "Rinomina segnalibro", CHOOSE_BOOKMARK);
        return;
    }
    std::optional<QString> title = prompt().text(this, "Rinomina segnalibro", "Titolo", false,
                                                 outline->outline().entries[size_t(entry)].title);
    if (!title || title->trimmed().isEmpty())
        return;
    engine::OutlineEdit edit;
    edit.kind = engine::OutlineEdit::Kind::Rename;
    edit.entry = entry;
    edit.title = title->trimmed();
    edit_bookmarks(*this, edit);
}

void MainWindow::delete_bookmark() {
    if (!require_pdf())
        return;
    const int entry = outline->selected_entry();
    if (entry < 0) {
        prompt().message(this, MessageKind::Information, "Elimina segnalibro", CHOOSE_BOOKMARK);
        return;
    }
    engine::OutlineEdit edit;
    edit.kind = engine::OutlineEdit::Kind::Remove;
    edit.entry = entry;
    edit_bookmarks(*this, edit);
}

// Called by the panel's move_requested signal, whose three numbers go into the edit as they come.
void MainWindow::move_bookmark(int entry, int parent, int position) {
    if (!require_pdf())
        return;
    engine::OutlineEdit edit;
    edit.kind = engine::OutlineEdit::Kind::Move;
    edit.entry = entry;
    edit.parent = parent;
    edit.position = position;
    edit_bookmarks(*this, edit);
}
