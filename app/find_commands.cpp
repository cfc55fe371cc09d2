// The find bar under the top bar, and its entries in the "Modifica" menu.

#include "app/main_window.h"
#include "view/find_bar.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QFrame>
#include <QKeySequence>
#include <QMenu>
#include <QVBoxLayout>

void MainWindow::_build_find_bar() {
    // It searches the document on show, as the page view shows it, with the password it was
    // unlocked with; the search's own copy does not keep it.
    find_bar = new FindBar(
        viewer,
        [this](const QString& needle, int first_page,
               TextFinder::Deliver deliver) -> std::unique_ptr<TextFinder> {
            if (!viewer->has_document())
                return nullptr;
            return std::make_unique<TextFinder>(viewer->current_path(), password_.copy(), needle,
                                                std::move(deliver), first_page);
        },
        this);
    // Right under the top bar, above the tool panel, the page list and the page view.
    if (auto* root = qobject_cast<QVBoxLayout*>(centralWidget()->layout())) {
        const int top = root->indexOf(centralWidget()->findChild<QFrame*>("topbar"));
        root->insertWidget(top + 1, find_bar);
    }

    if (!edit_menu_)
        return;
    edit_menu_->addSeparator();
    auto entry = [this](const QString& label, const QList<QKeySequence>& keys, auto operation) {
        auto* action = new QAction(label, this);
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, operation);
        edit_menu_->addAction(action);
        return action;
    };
    find_action =
        entry("&Trova…", QKeySequence::keyBindings(QKeySequence::Find), [this] { find_bar->open_bar(); });
    // F3 with the bar closed opens it, as Ctrl+F does.
    entry("Trova &successivo", {QKeySequence(Qt::Key_F3)}, [this] {
        if (find_bar->isHidden())
            find_bar->open_bar();
        else
            find_bar->next();
    });
    entry("Trova &precedente", {QKeySequence(Qt::SHIFT | Qt::Key_F3)}, [this] {
        if (find_bar->isHidden())
            find_bar->open_bar();
        else
            find_bar->previous();
    });
}
