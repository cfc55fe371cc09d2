/*
 * Serves a flat list of entries as a tree. The internal id of an index is the entry's position in
 * that list, and set_outline() derives from the depths the tables that answer parent, row and
 * children without a search. Those positions mean something only for the outline they came from,
 * hence the model reset around the rebuild. A drop leaves the tables as they are: it is checked,
 * turned into a position and handed to on_move.
 */
#include "view/outline_model.h"

#include <QMimeData>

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
        // A level may be at most one deeper than the entry before it. Depths 0, 1, 3, 1 become 0,
        // 1, 2, 1, with parents -1, 0, 1, 0; a first entry is put at the top whatever positive
        // depth it states.
        const int depth = std::min<int>(outline_.entries[i].depth, int(open_at_depth.size()));
        open_at_depth.resize(size_t(depth));
        const int parent = depth == 0 ? -1 : open_at_depth.back();
        parent_[i] = parent;
        std::vector<int>& siblings = children_[size_t(parent + 1)];
        row_[i] = int(siblings.size());
        siblings.push_back(int(i));
        // The corrected depth is written back, so that outline() agrees with the tree.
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
    // children_ has no slot even for the top level until the first set_outline(), and children()
    // does not check for that.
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
    // By Qt's convention only the first column of a row has children.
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

namespace {

const QString ENTRY_MIME = QStringLiteral("application/x-zelkora-outline-entry");

} // namespace

Qt::ItemFlags OutlineModel::flags(const QModelIndex& index) const {
    // The root takes drops too, which is how an entry gets to the top level.
    const Qt::ItemFlags flags = QAbstractItemModel::flags(index) | Qt::ItemIsDropEnabled;
    return index.isValid() ? flags | Qt::ItemIsDragEnabled : flags;
}

QStringList OutlineModel::mimeTypes() const {
    return {ENTRY_MIME};
}

QMimeData* OutlineModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty() || !entry(indexes.front()))
        return nullptr;
    auto* data = new QMimeData;
    // The drag carries the entry's position in the list as decimal text, which dropMimeData()
    // checks against the outline's size.
    data->setData(ENTRY_MIME, QByteArray::number(indexes.front().internalId()));
    return data;
}

bool OutlineModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                const QModelIndex& parent) {
    if (action != Qt::MoveAction || !data || !data->hasFormat(ENTRY_MIME) || !on_move)
        return false;
    bool ok = false;
    const int moved = data->data(ENTRY_MIME).toInt(&ok);
    if (!ok || moved < 0 || size_t(moved) >= outline_.entries.size())
        return false;
    const int under = parent.isValid() ? int(parent.internalId()) : -1;
    for (int p = under; p >= 0; p = parent_[size_t(p)])
        if (p == moved)
            return false; // not under itself
    // Qt gives row -1 for a drop on an entry itself, and on_move receives it unchanged. Between
    // rows, an entry moved from row 1 to before row 3 of the same parent ends at position 2.
    int position = row;
    // The row counts the entry itself while it is still in its place.
    if (position >= 0 && parent_[size_t(moved)] == under && row_[size_t(moved)] < position)
        --position;
    on_move(moved, under, position);
    return false; // the outline is read again from the edited document
}

} // namespace view
