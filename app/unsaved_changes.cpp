// The question asked before unsaved edits would be dropped: by closing the window, returning to the
// base document, opening another one, or an operation that makes a new base document.

#include "app/constants.h"
#include "app/main_window.h"
#include "prompt/prompt.h"

#include <QCloseEvent>
#include <QFileInfo>

bool MainWindow::confirm_discard() {
    // Only a work file holds edits that are nowhere else: a copy shown is saved already.
    if (!dirty)
        return true;
    // The work file's own name means nothing to the user: the question names their document.
    switch (prompt().save_changes(this, APP_NAME, "Salvare le modifiche al documento?",
                                  QFileInfo(original_pdf).fileName())) {
    case SaveChoice::Save:
        return save_as();
    case SaveChoice::Discard:
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!confirm_discard()) {
        event->ignore();
        return;
    }
    keep_window_place();
    keep_document_place();
    event->accept();
}
