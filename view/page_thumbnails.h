#pragma once
// Small page images in the page list: each entry draws its page above its text "Pagina {n}". Only
// entries the list paints (those in view) ask for their image, drawn on a worker thread of its own
// from its own open copy of the document; until it arrives an entry shows a white frame. Images are
// drawn at the screen's device pixel ratio, as sharp as the entries' text; a few hundred of them
// at a ratio of 1 are kept, counted in device pixels (a quarter as many at a ratio of 2), so a
// document of any length costs the same.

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
    // `password`; `bounds` gives page r's rectangle in points; `numbers`, when given, are the
    // pages as the view's copy read them (engine::Document::take_pages). Drops every image of the
    // previous one.
    void show_document(const QString& path, const engine::Secret& password, std::function<QRectF(int)> bounds,
                       std::shared_ptr<const std::vector<int>> numbers = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Whether page `row`'s image has arrived, and its size in device pixels (for tests).
    bool has_image(int row) const { return images_.contains(row); }
    QSize image_size(int row) const { return images_.value(row).size(); }
    // The device pixels of every image kept.
    qint64 image_pixels() const { return pixels_; }
    // The device pixel ratio the images are drawn at: the list's (devicePixelRatioF()) unless
    // set_pixel_ratio has set one (tests; 0 returns to the list's).
    double pixel_ratio() const;
    void set_pixel_ratio(double ratio) { set_ratio_ = ratio; }

private:
    void want(int row) const;
    void ask();
    void accept(RenderedTile tile);

    QAbstractItemView& list_;
    std::unique_ptr<RenderWorker> worker_;
    std::function<QRectF(int)> bounds_;
    quint64 serial_ = 0;
    QHash<int, QImage> images_;
    qint64 pixels_ = 0; // of images_
    double set_ratio_ = 0;
    mutable std::vector<int> wanted_; // rows painted without an image since the last request
    mutable bool asking_ = false;
};
