// "Copia" and "Seleziona tutto" in the "Modifica" menu: the text selected in the page view.

#include "app/main_window.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QStatusBar>

namespace {

// Said once for each protected document shown whose text may not be copied.
const QString COPY_REFUSED = "La protezione del documento non consente di copiarne il testo";

} // namespace

void MainWindow::_build_copy_entries() {
    edit_menu_->addSeparator();
    // The keys act in the page view only: the page list keeps its own Ctrl+A and the find bar's
    // box its own Ctrl+C.
    auto entry = [this](const QString& label, QKeySequence::StandardKey key, auto operation) {
        auto* action = new QAction(label, this);
        action->setShortcuts(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(action, &QAction::triggered, this, operation);
        edit_menu_->addAction(action);
        viewer->addAction(action);
        return action;
    };
    copy_action = entry("&Copia", QKeySequence::Copy, [this] { viewer->copy_selection(); });
    select_all_action =
        entry("Se&leziona tutto", QKeySequence::SelectAll, [this] { viewer->select_all_text(); });
    connect(viewer, &PDFViewer::document_shown, this, [this](bool same) {
        const bool allowed = viewer->copy_allowed();
        copy_action->setEnabled(allowed);
        if (!allowed && !same)
            statusBar()->showMessage(COPY_REFUSED);
    });
}
