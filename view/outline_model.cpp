#include "view/outline_model.h"

namespace view {

void OutlineModel::set_outline(engine::Outline outline) {
    beginResetModel();
    outline_ = std::move(outline);
    const size_t n = outline_.entries.size();
    parent_.assign(n, -1);
    row_.assign(n, 0);
    children_.assign(n + 1, {});
    // Entries come in reading order, each entry's children after it one level deeper: the last
    // entry seen at each depth is the parent of the next one a level below.
    std::vector<int> open_at_depth;
    for (size_t i = 0; i < n; ++i) {
        const int depth = std::min<int>(outline_.entries[i].depth, int(open_at_depth.size()));
        open_at_depth.resize(size_t(depth));
        const int parent = depth == 0 ? -1 : open_at_depth.back();
        parent_[i] = parent;
        std::vector<int>& siblings = children_[size_t(parent + 1)];
        row_[i] = int(siblings.size());
        siblings.push_back(int(i));
        outline_.entries[i].depth = depth;
        open_at_depth.push_back(int(i));
    }
    endResetModel();
}

const std::vector<int>& OutlineModel::children(const QModelIndex& parent) const {
    return children_[parent.isValid() ? size_t(parent.internalId()) + 1 : 0];
}

const engine::OutlineEntry* OutlineModel::entry(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() >= outline_.entries.size())
        return nullptr;
    return &outline_.entries[size_t(index.internalId())];
}

QModelIndex OutlineModel::index(int row, int column, const QModelIndex& parent) const {
    if (children_.empty() || column != 0 || row < 0)
        return {};
    const std::vector<int>& list = children(parent);
    if (row >= int(list.size()))
        return {};
    return createIndex(row, 0, quintptr(list[size_t(row)]));
}

QModelIndex OutlineModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    const int parent = parent_[size_t(child.internalId())];
    return parent < 0 ? QModelIndex() : createIndex(row_[size_t(parent)], 0, quintptr(parent));
}

int OutlineModel::rowCount(const QModelIndex& parent) const {
    if (children_.empty() || parent.column() > 0)
        return 0;
    return int(children(parent).size());
}

int OutlineModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant OutlineModel::data(const QModelIndex& index, int role) const {
    const engine::OutlineEntry* e = entry(index);
    if (!e || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return e->title;
}

} // namespace view
