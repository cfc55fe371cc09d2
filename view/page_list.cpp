#include "view/page_list.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>

class PageListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void set_count(int pages) {
        beginResetModel();
        pages_ = std::max(0, pages);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : pages_; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= pages_)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return QString("Pagina %1").arg(index.row() + 1);
        case Qt::SizeHintRole:
            return QSize(120, 34);
        default:
            return {};
        }
    }

private:
    int pages_ = 0;
};

PageList::PageList(QWidget* parent) : QListView(parent), model_(new PageListModel(this)) {
    setModel(model_);
    // Every entry has one size, so the list is laid out without asking each entry for its own.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { emit currentRowChanged(current.isValid() ? current.row() : -1); });
}

void PageList::set_page_count(int pages) {
    const bool had_current = currentRow() >= 0;
    model_->set_count(pages);
    // A reset drops the current entry without a word; the list's users hear of it as a change.
    if (had_current)
        emit currentRowChanged(-1);
}

int PageList::count() const {
    return model_->rowCount();
}

int PageList::currentRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void PageList::setCurrentRow(int row) {
    const QModelIndex index = model_->index(row, 0);
    if (!index.isValid()) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}
