// Whether the current file is still the one that was opened: another program (a download that
// finishes, a sync tool) may have replaced it while its old pages are on show, and an operation
// must not work on pages the user never saw.

#include "app/main_window.h"
#include "app/shared_routines.h"
#include "engine/error.h"
#include "prompt/prompt.h"

namespace {
const QString REPLACED_TITLE = QStringLiteral("File modificato");
const QString REPLACED_TEXT =
    QStringLiteral("Il file è stato modificato da un altro programma dopo l'apertura.\nVuoi ricaricarlo?");
} // namespace

bool MainWindow::current_file_replaced() const {
    // The identity belongs to the file that became current, under the name it had then.
    return current_identity && current_identity->path == current_pdf && file_replaced(*current_identity);
}

void MainWindow::confirm_current_file() {
    if (!current_file_replaced())
        return;
    // What is there now and is no document to show (damaged, cut short, not a PDF, without
    // pages) is reported by the operation when it opens it, as a failure to read the file.
    try {
        const engine::Document now = engine::Document::open(current_pdf);
        if (!now.needs_password() && now.page_count() == 0)
            return;
    } catch (const engine::Error&) {
        return;
    }
    if (prompt().question(this, REPLACED_TITLE, REPLACED_TEXT)) {
        // Copies: the state is replaced while they are read.
        const QString current = current_pdf, original = original_pdf;
        const engine::Secret known = password_.copy();
        show_state(current, original, dirty, known);
    }
    throw OperationStopped();
}
