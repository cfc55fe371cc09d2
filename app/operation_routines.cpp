// The two routines of the operations that change the document state: an edit of the current
// document into a work file, and a new document that becomes the base. What every such operation
// does after its questions is written here once.

#include "app/document_source.h"
#include "app/main_window.h"
#include "engine/document.h"
#include "engine/error.h"
#include "engine/work_progress.h"
#include "prompt/error_box.h"
#include "prompt/prompt.h"
#include "view/pdf_viewer.h"

#include <exception>

namespace {

// Runs `steps` on the user-interface thread; what they throw is reported under `error_title`
// (an OperationStopped shows nothing) and gives false.
template <typename Steps> bool reported(MainWindow& window, const QString& error_title, Steps&& steps) {
    try {
        return steps();
    } catch (const std::exception& failure) {
        show_error(window.prompt(), &window, error_title, failure);
        return false;
    }
}

// Makes the edit on a copy that takes its pages from the view's reading of the same file
// (engine::Document::take_pages_to_edit) instead of reading the page tree and loading every object
// first, which on a long document costs many times what an edit of one page does. Gives false,
// nothing written, when the edit is to be made on a copy read the usual way: no reading to take,
// or MuPDF repaired the damaged file during the edit or its save, dropping the changes made (the
// save refused to write without them). Any other failure is the edit's own, passed on.
bool edited_from_view_reading(const DocumentSource& source, const std::vector<int>* numbers,
                              const QString& target, const engine::WorkProgress& progress,
                              const MainWindow::EditWork& work) {
    if (!numbers || numbers->empty())
        return false;
    engine::Document doc = source.open();
    if (!doc.take_pages_to_edit(*numbers)) {
        // Its tree is read the usual way, before the first change.
        work(doc, target, progress);
        return true;
    }
    try {
        work(doc, target, progress);
    } catch (const engine::Cancelled&) {
        throw;
    } catch (const engine::Error&) {
        if (!doc.repaired_since_reading())
            throw;
        return false;
    }
    return true;
}

} // namespace

bool MainWindow::edit_document(const QString& kind, const QString& name, const QString& error_title,
                               const EditWork& work) {
    return reported(*this, error_title, [&] {
        const QString target = temp_pdf(kind);
        const DocumentSource source = current_source();
        // The pages as the view read them, when it shows the very file the edit is made on.
        const std::shared_ptr<const std::vector<int>> numbers =
            viewer->current_path() == source.path() ? viewer->page_numbers() : nullptr;
        QString step;
        const bool done = run_work(name, WorkCount::Pages, [&](const engine::WorkProgress& progress) {
            // The work's copy is closed before the work file is shown.
            if (!edited_from_view_reading(source, numbers.get(), target, progress, work)) {
                engine::Document doc = source.open();
                work(doc, target, progress);
            }
            // The next edit of this kind replaces the work file: its bytes are kept for undo
            // as part of the edit's work, under its progress display and its "Annulla".
            step = keep_step(target);
        });
        if (!done) {
            EditHistory::forget(step);
            return false; // "Annulla": nothing changed, nothing to report
        }
        set_modified(target, step);
        return true;
    });
}

bool MainWindow::make_document(const QString& target, const engine::Secret& password, const QString& name,
                               const QString& error_title, const NewDocumentWork& work, WorkCount count) {
    return reported(*this, error_title, [&] {
        if (!run_work(name, count, work))
            return false;
        // The new file is current only once it opens again and is shown; until then the
        // document on show, its password and its history stay.
        new_base(target, password);
        return true;
    });
}

bool MainWindow::make_document_from_current(const QString& target, const engine::Secret& password,
                                            const QString& name, const QString& error_title,
                                            const CurrentDocumentWork& work) {
    return reported(*this, error_title, [&] {
        const DocumentSource current = current_source();
        return make_document(target, password, name, error_title,
                             [&](const engine::WorkProgress& progress) { work(current, progress); });
    });
}
