// The "Modifica" menu: undo and redo over the history of the document's states.

#include "app/edit_history.h"
#include "app/file_copy.h"
#include "app/main_window.h"
#include "app/shared_routines.h"
#include "prompt/error_titles.h"
#include "view/off_thread.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <exception>

namespace {

// The entry's text names the step it acts on: "Annulla rotazione"; the bare verb when there is none.
// The verb's first letter is the entry's mnemonic.
QString entry_text(const QString& verb, const QString& step) {
    const QString marked = '&' + verb;
    return step.isEmpty() ? marked : marked + ' ' + step;
}
} // namespace

void MainWindow::_build_edit_menu() {
    // A new base drops every step of a long document at once: removed while the window paints.
    history_.remove_dropped = [this](const QStringList& files) {
        view::wait_off_thread(this, [&] {
            for (const QString& file : files)
                EditHistory::forget(file);
        });
    };
    auto* menu = new QMenu("&Modifica", menuBar());
    edit_menu_ = menu;
    undo_action = new QAction(entry_text("Annulla", {}), this);
    undo_action->setShortcuts(QKeySequence::Undo);
    connect(undo_action, &QAction::triggered, this, &MainWindow::undo_edit);
    menu->addAction(undo_action);
    redo_action = new QAction(entry_text("Ripeti", {}), this);
    redo_action->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(redo_action, &QAction::triggered, this, &MainWindow::redo_edit);
    menu->addAction(redo_action);
    _build_copy_entries();

    // Right after "File", where desktop programs keep it: before "Visualizza" and "Aiuto".
    const QList<QAction*> menus = menuBar()->actions();
    menuBar()->insertMenu(menus.size() > 1 ? menus[1] : nullptr, menu);
    update_edit_actions();
}

void MainWindow::update_edit_actions() {
    if (!undo_action)
        return;
    undo_action->setEnabled(history_.can_undo());
    undo_action->setText(entry_text("Annulla", history_.undo_name()));
    redo_action->setEnabled(history_.can_redo());
    redo_action->setText(entry_text("Ripeti", history_.redo_name()));
}

void MainWindow::undo_edit() {
    if (history_.can_undo() &&
        show_history_state(history_.previous(), "Annulla " + history_.undo_name(), UNDO_ERROR_TITLE))
        history_.moved_back();
    update_edit_actions();
}

void MainWindow::redo_edit() {
    if (history_.can_redo() &&
        show_history_state(history_.next(), "Ripeti " + history_.redo_name(), REDO_ERROR_TITLE))
        history_.moved_forward();
    update_edit_actions();
}

bool MainWindow::show_history_state(const EditHistory::State& state, const QString& title,
                                    const QString& error_title) {
    // Undo and redo show another version of the same document: the page in view stays.
    keep_view_ = true;
    const EditHistory::State* shown = history_.current();
    try {
        if (!state.modified()) {
            adopt_written(state.work, original_pdf, false, password_);
        } else {
            // A state is shown under the name of its work file, as when its edit made it; the
            // work file's present bytes are those of another state, kept in its own step file.
            // A long document's state is megabytes: copied on the worker, with the progress
            // display and "Annulla", which leaves the state on show as it is.
            if (!run_work(title, WorkCount::Pages,
                          [&](const engine::WorkProgress&) { copy_file_safely(state.file, state.work); })) {
                keep_view_ = false;
                return false;
            }
            try {
                adopt_written(state.work, original_pdf, true, password_);
            } catch (...) {
                // The document on show may be that very work file: it gets its own bytes back.
                if (shown && shown->modified() && shown->work == state.work && current_pdf == state.work)
                    view::wait_off_thread(this, [&] { copy_file_safely(shown->file, state.work); });
                throw;
            }
        }
    } catch (const std::exception& failure) {
        keep_view_ = false;
        show_error(prompt(), this, error_title, failure);
        return false;
    }
    keep_view_ = false;
    return true;
}
