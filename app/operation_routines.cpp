// The two routines of the operations that change the document state: an edit of the current
// document into a work file, and a new document that becomes the base. What every such operation
// does after its questions is written here once.

#include "app/main_window.h"
#include "engine/document.h"
#include "prompt/error_box.h"
#include "prompt/prompt.h"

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

} // namespace

bool MainWindow::edit_document(const QString& kind, const QString& name, const QString& error_title,
                               const EditWork& work) {
    return reported(*this, error_title, [&] {
        const QString target = temp_pdf(kind);
        const DocumentSource source = current_source();
        QString step;
        const bool done = run_work(name, WorkCount::Pages, [&](const engine::WorkProgress& progress) {
            {
                // The work's copy is closed before the work file is shown.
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
