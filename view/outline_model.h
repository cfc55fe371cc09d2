#pragma once
// The entries of an outline as a tree model, built in one pass over the list the engine reads.

#include "engine/outline.h"

#include <QAbstractItemModel>

#include <functional>
#include <vector>

namespace view {

class OutlineModel : public QAbstractItemModel {
public:
    explicit OutlineModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

    void set_outline(engine::Outline outline);
    const engine::Outline& outline() const { return outline_; }
    // The entry `index` stands for; null for the root.
    const engine::OutlineEntry* entry(const QModelIndex& index) const;
    // The index of entry `i` of the outline's list.
    QModelIndex index_of(int i) const { return createIndex(row_[size_t(i)], 0, quintptr(i)); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Dragging an entry within the tree: the model does not change; `on_move` is told which entry
    // goes under which (-1 for the top level) at which place among its entries after the move.
    std::function<void(int entry, int parent, int position)> on_move;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    const std::vector<int>& children(const QModelIndex& parent) const;
    engine::Outline outline_;
    std::vector<int> parent_;                // each entry's parent entry, -1 at the top
    std::vector<int> row_;                   // its row among its parent's children
    std::vector<std::vector<int>> children_; // entry i's children at i + 1; the top level at 0
};

} // namespace view
