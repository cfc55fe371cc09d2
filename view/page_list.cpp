#include "view/page_list.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>

#include <vector>

class PageListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void set_count(int pages) {
        beginResetModel();
        pages_ = std::max(0, pages);
        order_.clear();
        endResetModel();
    }
    // The page a row stands for: its own while no entry was dragged, else where the drag took it.
    int page_of(int row) const { return order_.empty() ? row : order_[size_t(row)]; }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Entries are dragged, and dropped between entries, within the list only.
        if (!index.isValid())
            return Qt::ItemIsDropEnabled;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    // The list's own drop moves rows here; the entries keep the page they stood for until the
    // list is filled again after the pages themselves moved.
    bool moveRows(const QModelIndex& source, int first, int count, const QModelIndex& destination,
                  int to) override {
        if (source.isValid() || destination.isValid() || count <= 0 || first < 0 || first + count > pages_ ||
            to < 0 || to > pages_)
            return false;
        if (!beginMoveRows(source, first, first + count - 1, destination, to))
            return false;
        if (order_.empty()) {
            order_.resize(size_t(pages_));
            for (int i = 0; i < pages_; ++i)
                order_[size_t(i)] = i;
        }
        std::vector<int> block(order_.begin() + first, order_.begin() + first + count);
        order_.erase(order_.begin() + first, order_.begin() + first + count);
        const int at = to > first ? to - count : to;
        order_.insert(order_.begin() + at, block.begin(), block.end());
        endMoveRows();
        return true;
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : pages_; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= pages_)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return QString("Pagina %1").arg(page_of(index.row()) + 1);
        case Qt::SizeHintRole:
            return QSize(120, 34);
        default:
            return {};
        }
    }

private:
    int pages_ = 0;
    std::vector<int> order_;
};

PageList::PageList(QWidget* parent) : QListView(parent), model_(new PageListModel(this)) {
    setModel(model_);
    // Every entry has one size, so the list is laid out without asking each entry for its own.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                emit currentRowChanged(current.isValid() ? current.row() : -1);
            });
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
