#pragma once
// Small page images in the page list: each entry draws its page above its text "Pagina {n}". Only
// entries the list paints (those in view) ask for their image, drawn on a worker thread of its own
// from its own open copy of the document; until it arrives an entry shows a white frame. A few
// hundred images are kept, so a document of any length costs the same.

#include "engine/secret.h"

#include <QHash>
#include <QImage>
#include <QRectF>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <vector>

class QAbstractItemView;
class RenderWorker;
struct RenderedTile;

class PageThumbnails : public QStyledItemDelegate {
public:
    // The thumbnail box, in pixels, above each entry's text.
    static constexpr int WIDTH = 96;
    static constexpr int HEIGHT = 96;

    // Paints the entries of `list` (row r: page r), which it becomes the delegate of.
    explicit PageThumbnails(QAbstractItemView& list);
    ~PageThumbnails() override;

    // The document the list stands for now: opened by the worker, unlocked with its own copy of
    // `password`; `bounds` gives page r's rectangle in points. Drops every image of the previous one.
    void show_document(const QString& path, const engine::Secret& password,
                       std::function<QRectF(int)> bounds);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Whether page `row`'s image has arrived (for tests).
    bool has_image(int row) const { return images_.contains(row); }

private:
    void want(int row) const;
    void ask();
    void accept(RenderedTile tile);

    QAbstractItemView& list_;
    std::unique_ptr<RenderWorker> worker_;
    std::function<QRectF(int)> bounds_;
    quint64 serial_ = 0;
    QHash<int, QImage> images_;
    mutable std::vector<int> wanted_; // rows painted without an image since the last request
    mutable bool asking_ = false;
};
