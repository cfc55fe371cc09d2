// The page list as an organiser: several pages selected (click, Ctrl+click, Maiusc+click, Ctrl+A),
// the "Pagine" menu acting on them (also the list's context menu), and entries dragged within the
// list moving their pages. Each change of the pages is an edit with a work file of its own kind.

#include "app/main_window.h"
#include "app/page_list_selection.h"
#include "app/shared_routines.h"
#include "engine/document.h"
#include "ops/output_names.h"
#include "ops/page_organiser.h"
#include "prompt/error_titles.h"
#include "prompt/prompt.h"
#include "view/page_thumbnails.h"
#include "view/pdf_viewer.h"

#include "view/page_list.h"
#include <QAction>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeySequence>

#include <QListView>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <exception>
#include <functional>

namespace {

const QString MOVE_TITLE = QStringLiteral("Sposta pagine");
const QString INSERT_TITLE = QStringLiteral("Inserisci pagine da PDF");
const QString NOTHING_SELECTED = QStringLiteral("Seleziona prima una o più pagine nell'elenco.");
const QString KEEP_ONE_PAGE =
    QStringLiteral("Non si possono eliminare tutte le pagine: il documento deve conservarne almeno una.");

// The page at the top of the view, whose place an edit keeps.
int page_in_view(const PDFViewer& viewer) {
    const int count = viewer.page_count();
    if (count == 0)
        return -1;
    const qint64 y = viewer.scroll_position();
    int low = 0;
    int high = count - 1;
    while (low < high) {
        const int middle = low + (high - low + 1) / 2;
        if (viewer.page_top(middle) <= y)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// The edit's work: writes the changed current document to the work file and gives the page order
// it made, each entry the page it was before (-1 for a page that is new); empty when the order
// stayed as it was.
using OrganiseWork = std::function<std::vector<int>(engine::Document& doc, const QString& target)>;

// After an edit: the page that was in view is in view again where it now stands, and the pages the
// edit acted on are selected at their new places (new pages when it made some).
void follow_pages(MainWindow& window, const std::vector<int>& order, int in_view,
                  const std::vector<int>& selected) {
    PageList* list = window.thumbs;
    std::vector<int> places;
    if (order.empty()) {
        places = selected;
    } else {
        // Pages of the old order are below its size, which neither the order nor the selection
        // can pass.
        int old_count = 0;
        for (int from : order)
            old_count = std::max(old_count, from + 1);
        for (int index : selected)
            old_count = std::max(old_count, index + 1);
        std::vector<bool> was_selected(size_t(old_count), false);
        std::vector<bool> seen(size_t(old_count), false);
        for (int index : selected)
            if (index >= 0)
                was_selected[size_t(index)] = true;
        for (size_t place = 0; place < order.size(); ++place) {
            const int from = order[place];
            if (from < 0) {
                places.push_back(int(place));
            } else if (!seen[size_t(from)]) {
                seen[size_t(from)] = true;
                if (was_selected[size_t(from)])
                    places.push_back(int(place));
            }
        }
        const int moved_to = ops::place_in(order, in_view);
        if (moved_to >= 0 && moved_to != in_view)
            window.viewer->goto_page(moved_to);
    }
    QItemSelection selection;
    for (int row : places)
        if (row >= 0 && row < list->count())
            selection.select(list->model()->index(row, 0), list->model()->index(row, 0));
    list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// One edit of the pages: the guard every edit passes, then the edit of the current document into
// the work file of `kind` (MainWindow::edit_document, its progress titled `name`, a failure
// `error_title`), then the pages followed to their new places. True when the work file is shown.
bool organise(MainWindow& window, const QString& kind, const QString& name, const QString& error_title,
              const std::vector<int>& selected, const OrganiseWork& work) {
    if (!window.confirm_signed_edit())
        return false;
    const int in_view = page_in_view(*window.viewer);
    std::vector<int> order;
    if (!window.edit_document(kind, name, error_title,
                              [&](engine::Document& doc, const QString& target, const engine::WorkProgress&) {
                                  order = work(doc, target);
                              }))
        return false;
    follow_pages(window, order, in_view, selected);
    return true;
}

// The selection an action works on; none (with a word to the user) stops it.
std::optional<std::vector<int>> chosen_pages(MainWindow& window, const QString& title) {
    if (!window.require_pdf())
        return std::nullopt;
    std::vector<int> selected = selected_pages(*window.thumbs);
    if (selected.empty()) {
        window.prompt().message(&window, MessageKind::Warning, title, NOTHING_SELECTED);
        return std::nullopt;
    }
    return selected;
}

// Entries dragged within the page list move their pages. The list moves its own rows
// (InternalMove); this keeps which page each row stood for, and once the drag is over turns the
// rows' new order into an edit, after which the list is rebuilt from the work file.
class DraggedRows : public QObject {
public:
    DraggedRows(MainWindow& window, PageList& list) : QObject(&list), window_(window), list_(list) {
        QAbstractItemModel* model = list.model();
        connect(model, &QAbstractItemModel::rowsMoved, this, &DraggedRows::moved);
        // A rebuilt list stands for the pages in their order again.
        connect(model, &QAbstractItemModel::modelReset, this, [this] { rows_.clear(); });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { rows_.clear(); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { rows_.clear(); });
    }

private:
    void moved(const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
        const int count = list_.count();
        if (rows_.size() != size_t(count)) {
            rows_.resize(size_t(count));
            for (int i = 0; i < count; ++i)
                rows_[size_t(i)] = i;
        }
        if (first < 0 || last < first || last >= count || destination < 0 || destination > count)
            return;
        // The same move on the pages the rows stand for.
        std::vector<int> block(rows_.begin() + first, rows_.begin() + last + 1);
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        const int at = destination > last ? destination - (last - first + 1) : destination;
        rows_.insert(rows_.begin() + at, block.begin(), block.end());
        if (!queued_) {
            queued_ = true;
            QMetaObject::invokeMethod(this, &DraggedRows::apply, Qt::QueuedConnection);
        }
    }

    void apply() {
        queued_ = false;
        std::vector<int> order;
        order.swap(rows_);
        if (order.size() != size_t(list_.count()))
            return;
        std::vector<int> moved;
        for (int row : selected_pages(list_))
            moved.push_back(order[size_t(row)]);
        bool changed = false;
        for (size_t i = 0; i < order.size() && !changed; ++i)
            changed = order[i] != int(i);
        if (!changed || !window_.require_pdf())
            return;
        const bool done = organise(window_, "move", MOVE_TITLE, ORGANISE_ERROR_TITLE, moved,
                                   [&](engine::Document& doc, const QString& target) {
                                       ops::reorder_pages(doc, order, target);
                                       return order;
                                   });
        // A move that did not happen puts the list back in the document's order.
        if (!done)
            window_.build_thumbs();
    }

    MainWindow& window_;
    PageList& list_;
    std::vector<int> rows_; // the page each row stands for, while the rows are out of page order
    bool queued_ = false;
};

} // namespace

void MainWindow::_build_page_menu() {
    QMenu* pages = menuBar()->addMenu("&Pagine");
    pages->setObjectName("pages_menu");
    auto entry = [this, pages](const QString& label, auto operation) {
        auto* action = new QAction(label, this);
        connect(action, &QAction::triggered, this, operation);
        pages->addAction(action);
        return action;
    };
    QAction* remove = entry("&Elimina pagine", &MainWindow::delete_selected_pages);
    remove->setShortcut(QKeySequence::Delete);
    entry("&Duplica pagine", &MainWindow::duplicate_selected_pages);
    pages->addSeparator();
    entry("Ruota a &sinistra", [this] { turn_selected_pages(-90); });
    entry("Ruota a dest&ra", [this] { turn_selected_pages(90); });
    pages->addSeparator();
    entry("Sposta all'&inizio", &MainWindow::move_selected_pages_to_start);
    entry("Sposta alla &fine", &MainWindow::move_selected_pages_to_end);
    pages->addSeparator();
    entry("Inseris&ci pagine da PDF…", &MainWindow::insert_pages_from_pdf);
    entry("Es&trai pagine selezionate…", &MainWindow::extract_selected_pages_pdf);
    pages->addSeparator();
    entry("Rita&glia pagine…", &MainWindow::crop_pages_pdf);
    entry("&Più pagine per foglio…", &MainWindow::nup_pages_pdf);
    entry("&Libretto…", &MainWindow::booklet_pdf);
    entry("&Numeri di pagina…", &MainWindow::number_pages_pdf);
    entry("Dividi per segnalibri o di&mensione…", &MainWindow::split_parts_pdf);

    thumbs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    thumbs->setDragDropMode(QAbstractItemView::InternalMove);
    thumbs->setDefaultDropAction(Qt::MoveAction);
    new DraggedRows(*this, *thumbs);
    new PageThumbnails(*thumbs);
    // Every entry is as tall as the thumbnail box, so a long list is laid out without asking each.
    thumbs->setUniformItemSizes(true);
    thumbs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(thumbs, &QWidget::customContextMenuRequested, this,
            [this, pages](const QPoint& pos) { pages->popup(thumbs->viewport()->mapToGlobal(pos)); });
}

void MainWindow::delete_selected_pages() {
    const auto selected = chosen_pages(*this, "Elimina pagine");
    if (!selected)
        return;
    if (int(selected->size()) >= viewer->page_count()) {
        prompt().message(this, MessageKind::Warning, "Elimina pagine", KEEP_ONE_PAGE);
        return;
    }
    organise(*this, "delete", "Elimina pagine", ORGANISE_ERROR_TITLE, *selected,
             [&](engine::Document& doc, const QString& target) {
                 std::vector<int> order = ops::order_without(doc.page_count(), *selected);
                 ops::delete_pages(doc, *selected, target);
                 return order;
             });
}

void MainWindow::duplicate_selected_pages() {
    const auto selected = chosen_pages(*this, "Duplica pagine");
    if (!selected)
        return;
    organise(*this, "duplicate", "Duplica pagine", ORGANISE_ERROR_TITLE, *selected,
             [&](engine::Document& doc, const QString& target) {
                 std::vector<int> order = ops::order_duplicating(doc.page_count(), *selected);
                 ops::duplicate_pages(doc, *selected, target);
                 return order;
             });
}

void MainWindow::turn_selected_pages(int degrees) {
    const QString name = degrees < 0 ? QStringLiteral("Ruota a sinistra") : QStringLiteral("Ruota a destra");
    const auto selected = chosen_pages(*this, name);
    if (!selected)
        return;
    organise(*this, "rotate", name, ROTATE_ERROR_TITLE, *selected,
             [&](engine::Document& doc, const QString& target) {
                 ops::turn_pages(doc, *selected, degrees, target);
                 return std::vector<int>();
             });
}

void MainWindow::move_selected_pages(int before) {
    const auto selected = chosen_pages(*this, MOVE_TITLE);
    if (!selected)
        return;
    organise(*this, "move", MOVE_TITLE, ORGANISE_ERROR_TITLE, *selected,
             [&](engine::Document& doc, const QString& target) {
                 std::vector<int> order = ops::order_moving(doc.page_count(), *selected, before);
                 ops::move_pages(doc, *selected, before, target);
                 return order;
             });
}

void MainWindow::move_selected_pages_to_start() {
    move_selected_pages(0);
}

void MainWindow::move_selected_pages_to_end() {
    move_selected_pages(viewer->page_count());
}

void MainWindow::insert_pages_from_pdf() {
    if (!require_pdf())
        return;
    // After the selection's last page; with nothing selected, after the last page.
    const std::vector<int> selected = selected_pages(*thumbs);
    const int after = selected.empty() ? viewer->page_count() - 1 : selected.back();
    if (!confirm_signed_edit())
        return;
    const QString path = prompt().open_file(this, INSERT_TITLE, "PDF (*.pdf)");
    if (path.isEmpty())
        return;
    try {
        engine::Secret password;
        const bool opens = unlock(path, {}, password);
        const DocumentSource from(path, std::move(password));
        if (!opens)
            return;
        organise(*this, "insert", INSERT_TITLE, INSERT_ERROR_TITLE, {},
                 [&](engine::Document& doc, const QString& target) {
                     // The inserted file is opened by the work itself, on the work's own thread.
                     engine::Document source = from.open();
                     const int inserted = source.page_count();
                     const int count = doc.page_count();
                     ops::insert_pages_from(doc, source, after, target);
                     std::vector<int> order;
                     for (int i = 0; i < count; ++i) {
                         order.push_back(i);
                         if (i == after)
                             order.insert(order.end(), size_t(inserted), -1);
                     }
                     if (after < 0)
                         order.insert(order.begin(), size_t(inserted), -1);
                     return order;
                 });
    } catch (const std::exception& failure) {
        show_error(prompt(), this, INSERT_ERROR_TITLE, failure);
    }
}

void MainWindow::extract_selected_pages_pdf() {
    const auto selected = chosen_pages(*this, "Estrai pagine selezionate");
    if (!selected)
        return;
    // An export: the document on show stays, its edits and their history with it, so there is
    // nothing to save or drop first.
    const bool one_run = selected->back() - selected->front() + 1 == int(selected->size());
    const QString suggested = one_run ? ops::extract_name(selected->front() + 1, selected->back() + 1)
                                      : QStringLiteral("estratto_pagine_selezionate.pdf");
    const QString target = ask_save(prompt(), this, suggested);
    if (target.isEmpty())
        return;
    // The document on show, and the user's own file its edits began from (the first step of the
    // history), stay as they are: the extract goes to another file.
    const auto same_file = [&](const QString& path) {
        const QString known = QFileInfo(path).canonicalFilePath();
        return !known.isEmpty() && known == QFileInfo(target).canonicalFilePath();
    };
    if (same_file(current_pdf) || same_file(original_pdf)) {
        prompt().message(this, MessageKind::Warning, "Estrai pagine selezionate",
                         "Il file scelto è il documento aperto: scegli un altro nome.");
        return;
    }
    try {
        const DocumentSource source = current_source();
        if (!run_work("Estrai pagine selezionate", WorkCount::Pages, [&](const engine::WorkProgress&) {
                const engine::Document doc = source.open();
                // The extract of a protected document is protected with the same password.
                ops::extract_selected_pages(doc, *selected, target, source.password());
            }))
            return;
    } catch (const std::exception& failure) {
        show_error(prompt(), this, SPLIT_ERROR_TITLE, failure);
        return;
    }
    prompt().message(this, MessageKind::Information, "Completato",
                     QString("Pagine estratte in:\n%1").arg(target));
}

void MainWindow::show_thumbnails() {
    auto* thumbnails = dynamic_cast<PageThumbnails*>(thumbs->itemDelegate());
    if (!thumbnails || viewer->page_count() == 0)
        return;
    PDFViewer* view = viewer;
    thumbnails->show_document(
        viewer->current_path(), password_,
        [view](int row) { return row >= 0 && row < view->page_count() ? view->page_bounds(row) : QRectF(); },
        viewer->page_numbers());
}
