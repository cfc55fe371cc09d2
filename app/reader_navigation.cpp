// Reading: the outline beside the page list, links, the page in view, going to a page, full screen.

#include "app/external_links.h"
#include "app/main_window.h"
#include "engine/link_target.h"
#include "view/find_bar.h"
#include "view/outline_panel.h"
#include "view/page_in_view.h"
#include "view/page_list.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QUrl>

#include <functional>

namespace {

const QString LINK_TITLE = "Collegamento esterno";
// A box shows at most this much of an address; a file may hold one of any length.
constexpr int SHOWN_ADDRESS = 300;

QString shown_address(const QString& address) {
    return address.size() > SHOWN_ADDRESS ? address.left(SHOWN_ADDRESS) + "…" : address;
}

// Esc closes the find bar while it is on show, and leaves full screen otherwise: the two keys
// would be ambiguous, and neither would act, were both enabled at once.
class EscapeTurns : public QObject {
public:
    EscapeTurns(QWidget* find_bar, std::function<void()> update)
        : QObject(find_bar), update_(std::move(update)) {
        setObjectName("escape_turns");
        find_bar->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            update_();
        return false;
    }

private:
    std::function<void()> update_;
};

} // namespace

QWidget* MainWindow::_build_side_tabs() {
    side_tabs = new QTabWidget;
    side_tabs->setObjectName("side_tabs");
    side_tabs->setDocumentMode(true);
    side_tabs->addTab(thumbs, "Pagine");
    outline = new view::OutlinePanel;
    outline->setObjectName("outline");
    // As wide as the page list, which keeps its own width: the tabs take no room beside it.
    outline->setFixedWidth(thumbs->width());
    side_tabs->addTab(outline, "Segnalibri");
    side_tabs->setFixedWidth(thumbs->width());

    connect(viewer, &PDFViewer::document_shown, this, [this](bool same) {
        if (!same)
            outline_pending_ = true;
        outline->show_document(viewer->current_path(), password_.copy(), viewer->page_numbers());
        follow_view();
    });
    connect(outline, &view::OutlinePanel::outline_shown, this, [this](bool wanted) {
        if (outline_pending_ && wanted)
            side_tabs->setCurrentWidget(outline);
        outline_pending_ = false;
    });
    connect(outline, &view::OutlinePanel::entry_chosen, this, &MainWindow::follow_link);
    connect(viewer, &PDFViewer::external_link_clicked, this, &MainWindow::follow_link);
    connect(viewer->verticalScrollBar(), &QScrollBar::valueChanged, this, &MainWindow::follow_view);
    connect(viewer, &PDFViewer::page_count_changed, this, &MainWindow::follow_view);
    return side_tabs;
}

void MainWindow::_build_reading_actions(QMenu* view_menu) {
    view_menu->addSeparator();
    auto* go = new QAction("&Vai alla pagina…", this);
    go->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(go, &QAction::triggered, this, &MainWindow::goto_page_number);
    view_menu->addAction(go);
    full_screen_action = new QAction("&Schermo intero", this);
    full_screen_action->setShortcut(QKeySequence(Qt::Key_F11));
    full_screen_action->setCheckable(true);
    connect(full_screen_action, &QAction::triggered, this, &MainWindow::toggle_full_screen);
    view_menu->addAction(full_screen_action);
    // Esc leaves full screen; it is taken only then, so it closes the find bar otherwise.
    leave_full_screen_ = new QAction(this);
    leave_full_screen_->setShortcut(QKeySequence(Qt::Key_Escape));
    leave_full_screen_->setEnabled(false);
    connect(leave_full_screen_, &QAction::triggered, this, [this] {
        if (isFullScreen())
            toggle_full_screen();
    });
    addAction(leave_full_screen_);
}

void MainWindow::follow_view() {
    const int count = viewer->page_count();
    const int page = view::page_in_view(*viewer);
    page_label->setText(page < 0 ? QString() : QString("Pagina %1 di %2").arg(page + 1).arg(count));
    if (list_moves_view_ || page < 0 || page >= thumbs->count() || thumbs->currentRow() == page)
        return;
    // The list follows the view without sending the view back to the top of that page, and
    // without taking away a selection of several pages being organised.
    const QSignalBlocker quiet(thumbs);
    // Read by its ranges: a selection of every page of a long document is one range.
    const QItemSelection selection = thumbs->selectionModel()->selection();
    if (selection.size() > 1 || (selection.size() == 1 && selection.first().height() > 1))
        thumbs->selectionModel()->setCurrentIndex(thumbs->model()->index(page, 0),
                                                  QItemSelectionModel::NoUpdate);
    else
        thumbs->setCurrentRow(page);
}

void MainWindow::follow_link(const engine::LinkTarget& target) {
    using Kind = engine::LinkTarget::Kind;
    switch (target.kind) {
    case Kind::Page:
        viewer->show_place(target.page, target.place);
        return;
    case Kind::Web:
    case Kind::Mail:
        if (prompt().question(this, LINK_TITLE,
                              "Aprire il collegamento esterno?\n" + shown_address(target.address)))
            open_external_address(QUrl(target.address));
        return;
    case Kind::File:
    case Kind::Other:
        prompt().message(this, MessageKind::Warning, LINK_TITLE,
                         "Questo collegamento apre un file o un programma e non viene seguito:\n" +
                             shown_address(target.address));
        return;
    case Kind::None:
        return;
    }
}

void MainWindow::goto_page_number() {
    const int count = viewer->page_count();
    if (count < 1)
        return;
    const std::optional<int> number =
        prompt().integer(this, "Vai alla pagina", QString("Numero di pagina (1–%1):").arg(count),
                         view::page_in_view(*viewer) + 1, 1, count);
    if (number && *number >= 1 && *number <= count)
        viewer->goto_page(*number - 1);
}

void MainWindow::toggle_full_screen() {
    if (isFullScreen()) {
        if (was_maximized_)
            showMaximized();
        else
            showNormal();
    } else {
        was_maximized_ = isMaximized();
        showFullScreen();
    }
    auto update = [this] {
        const bool full = windowState().testFlag(Qt::WindowFullScreen);
        full_screen_action->setChecked(full);
        leave_full_screen_->setEnabled(full && !find_bar->isVisible());
    };
    if (!find_bar->findChild<QObject*>("escape_turns", Qt::FindDirectChildrenOnly))
        new EscapeTurns(find_bar, update);
    update();
}
