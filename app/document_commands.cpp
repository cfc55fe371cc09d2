// The document state: the shared routines of the operations, and the user's own commands on the
// state (open, save, save as, return to the base document).

#include "app/background_work.h"
#include "app/document_source.h"
#include "app/document_state_change.h"
#include "app/file_copy.h"
#include "app/main_window.h"
#include "app/shared_routines.h"
#include "app/status_text.h"
#include "engine/document.h"
#include "engine/error.h"
#include "engine/error_details.h"
#include "engine/incremental_save.h"
#include "engine/save.h"
#include "engine/signature_fields.h"
#include "engine/written_check.h"
#include "prompt/error_titles.h"
#include "prompt/prompt.h"
#include "view/find_bar.h"
#include "view/off_thread.h"
#include "view/page_in_view.h"
#include "view/page_list.h"
#include "view/pdf_viewer.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>

#include <stdexcept>
#include <thread>
#include <utility>

namespace {

// The file "Salva con nome" writes from the document on show. An edited work file whose edits
// were written as incremental updates is written compacted, by a full rewrite that sweeps out
// the objects the updates replaced (what an edit took away is then gone from the file, not only
// from its last revision); a signed one is copied as it is, since its signatures vouch for the
// bytes up to their own revisions. Any other file is copied as it is.
void write_saved_copy(const DocumentSource& source, bool edited, const QString& target) {
    // Only a file with updates appended needs opening: asking that of its sections alone spares a
    // whole opening before the copy of every file written anew.
    if (edited && engine::file_has_updates(source.path())) {
        engine::Document doc = source.open();
        if (engine::has_updates(doc) && !engine::has_signed_signature(doc)) {
            engine::save_document(doc, target);
            return;
        }
    }
    copy_file_safely(source.path(), target);
}

} // namespace

bool MainWindow::require_pdf() {
    if (!current_pdf.isEmpty())
        return true;
    prompt().message(this, MessageKind::Warning, "PDF richiesto", "Apri prima un PDF.");
    return false;
}

QString MainWindow::temp_pdf(const QString& kind) const {
    if (!temp_dir.isValid())
        throw std::runtime_error(
            QString("cartella temporanea non disponibile: %1").arg(temp_dir.errorString()).toStdString());
    return QDir(temp_dir.path()).filePath(QString("work_%1.pdf").arg(kind));
}

DocumentSource MainWindow::current_source() {
    // Asked here, on the user-interface thread, before any work opens the file on a thread of its own.
    confirm_current_file();
    return DocumentSource(current_pdf, password_.copy());
}

bool MainWindow::run_work(const QString& title, WorkCount count,
                          const std::function<void(const engine::WorkProgress&)>& work) {
    return run_in_background(prompt(), this, title, count, work);
}

QString MainWindow::keep_step(const QString& path) const {
    return history_.keep(path);
}

void MainWindow::set_modified(const QString& path, QString step) {
    // The next edit of this kind replaces the work file: its bytes are kept for undo first.
    const QString before = current_pdf;
    // A copy of a long document's work file: on a thread of its own.
    if (step.isEmpty())
        view::wait_off_thread(this, [&] { step = history_.keep(path); });
    try {
        adopt_written(path, original_pdf, true, password_, before);
    } catch (...) {
        EditHistory::forget(step);
        throw;
    }
    history_.add(EditHistory::kind_of(path), path, step, before);
    update_edit_actions();
}

void MainWindow::new_base(const QString& path, const engine::Secret& password) {
    adopt_written(path, path, false, password);
    // A new base document has a signature of its own, if any, to ask about.
    signature_consent_.clear();
    history_.start(path);
    update_edit_actions();
}

void MainWindow::adopt_written(const QString& path, const QString& original, bool is_dirty,
                               const engine::Secret& password, const QString& base) {
    // A file that does not open again is never shown, kept as the base or saved from; the
    // document on show stays current. An update of the file on show is checked in what it adds.
    // Reading the page tree of a long document takes a while: on a thread of its own.
    view::wait_off_thread(this, [&] {
        if (base.isEmpty() || base == path)
            engine::verify_written(path, password);
        else
            engine::verify_written_after(path, base, password);
    });
    // The caller's password may be the one kept: copy it before the old one is replaced.
    engine::Secret kept = password.copy();
    // A failed load leaves the view as it was: the change puts back the fields naming the
    // document still on show.
    DocumentStateChange change(*this);
    current_pdf = path;
    original_pdf = original;
    dirty = is_dirty;
    password_ = std::move(kept);
    refresh();
    change.commit();
}

void MainWindow::refresh() {
    if (current_pdf.isEmpty())
        return;
    // A work file, or a state undo or redo returns to, is a new version of the document on show:
    // the page in view and the page list stay where they were. Any other document starts at its
    // first page, the list at its top.
    const int list_top = thumbs->verticalScrollBar()->value();
    // Taken before the view reads the file, so a change made while it loads is caught later. Its
    // digest reads up to 16 MB: on a thread of its own, while the view opens the file.
    std::optional<FileIdentity> identity = file_identity_facts(current_pdf);
    std::thread digest;
    if (identity)
        digest = std::thread([&identity] { add_digest(*identity); });
    const auto digested = [&] {
        if (digest.joinable())
            view::wait_off_thread(this, [&] { digest.join(); });
    };
    const bool keep_place = dirty || keep_view_;
    if (!keep_place)
        keep_document_place();
    try {
        if (keep_place)
            viewer->reload_pdf(current_pdf, password_);
        else
            viewer->load_pdf(current_pdf, password_);
    } catch (engine::Error& failure) {
        digested();
        name_document(failure, current_pdf);
        throw;
    } catch (...) {
        digested();
        throw;
    }
    digested();
    current_identity = identity;
    if (!keep_place)
        show_document_place();
    // What the find bar found was in the document shown before.
    if (find_bar)
        find_bar->document_changed();
    build_thumbs();
    thumbs->doItemsLayout();
    thumbs->verticalScrollBar()->setValue(keep_place ? list_top : 0);
    // The list was made anew after the view returned to where the document was left: it follows
    // that page. A document shown from its first page keeps its list at the top.
    if (!keep_place && view::page_in_view(*viewer) > 0)
        follow_view();
    status->setText(status_text(current_pdf, viewer->page_count(), dirty));
    publish_state();
}

bool MainWindow::show_state(const QString& current, const QString& original, bool is_dirty,
                            const engine::Secret& known) {
    engine::Secret password;
    try {
        // Only to learn the password: the page view opens its own copy.
        if (!unlock(current, known, password))
            return false;
    } catch (const std::exception& failure) {
        show_error(prompt(), this, OPEN_ERROR_TITLE, failure);
        return false;
    }
    try {
        // A failed load leaves the view, the page list and the status line as they were, so
        // putting the fields back is all it takes to return to the document still on show.
        DocumentStateChange change(*this);
        password_ = std::move(password);
        current_pdf = current;
        original_pdf = original;
        dirty = is_dirty;
        refresh();
        change.commit();
        // Open, save as and the return to the base document: the edits before are not undone.
        history_.start(current);
        update_edit_actions();
        return true;
    } catch (const std::exception& failure) {
        show_error(prompt(), this, OPEN_ERROR_TITLE, failure);
        return false;
    }
}

void MainWindow::open_at_start(const QString& path) {
    current_pdf = path;
    original_pdf = path;
    dirty = false;
    QTimer::singleShot(200, this, [this, path] {
        // What the start-up document replaces is the empty window.
        current_pdf.clear();
        original_pdf.clear();
        show_state(path, path, false, {});
    });
}

void MainWindow::open_pdf() {
    if (!confirm_discard())
        return;
    const QString path = prompt().open_file(this, "Apri PDF", "PDF (*.pdf)");
    if (path.isEmpty())
        return;
    if (show_state(path, path, false, {}))
        signature_consent_.clear();
}

void MainWindow::save_pdf() {
    if (!require_pdf())
        return;
    // A work file lives in the run's temporary folder, which goes when the program ends: saving it
    // means choosing where it is kept. Only a copy already saved is where it belongs.
    if (current_pdf == original_pdf || dirty) {
        save_as_pdf();
        return;
    }
    prompt().message(this, MessageKind::Information, "Salvato",
                     "Il PDF modificato è già salvato nel file corrente.");
}

void MainWindow::save_as_pdf() {
    save_as();
}

bool MainWindow::save_as() {
    if (!require_pdf())
        return false;
    const QString stem = QFileInfo(current_pdf).completeBaseName();
    const QString path = ask_save(prompt(), this, stem + "_zelkora.pdf");
    if (path.isEmpty())
        return false;
    try {
        confirm_current_file();
        // A long document's copy takes a while: on a thread of its own, with "Annulla".
        const DocumentSource source(current_pdf, password_.copy());
        const bool edited = dirty;
        if (!run_in_background(prompt(), this, "Salva con nome", WorkCount::Pages,
                               [&](const engine::WorkProgress&) { write_saved_copy(source, edited, path); }))
            return false;
    } catch (const std::exception& failure) {
        show_error(prompt(), this, SAVE_ERROR_TITLE, failure);
        return false;
    }
    // The copy is read on where the document was.
    const QString placed = std::exchange(placed_document_, path);
    // The copy has the bytes, so the password, of the document shown.
    if (show_state(path, original_pdf, false, password_))
        prompt().message(this, MessageKind::Information, "Salvato", QString("PDF salvato:\n%1").arg(path));
    else
        placed_document_ = placed;
    // Written is saved, even when the copy could not be shown.
    return true;
}

void MainWindow::reset_original() {
    if (original_pdf.isEmpty())
        return;
    if (!confirm_discard())
        return;
    // Every file of this family (base, work files, copies) shares one password.
    show_state(original_pdf, original_pdf, false, password_);
}
