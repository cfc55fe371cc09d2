#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;

// One page in the page view while it is near the viewport: the images drawn of it so far, and how
// it is painted. Its look is that of a label with the style sheet "background: white; border: 1px
// solid #d1d5db; margin: 12px;" holding the page image centred: white, framed, the image's size
// plus 28 pixels. Pages far from the viewport have no PageLabel; the view only keeps their place.
class PageLabel {
public:
    explicit PageLabel(int page_index) : page_index_(page_index) {}

    int page_index() const { return page_index_; }

    // A drawn area of the page's image at `zoom`, in device-independent pixels; the image holds
    // `ratio` device pixels for each of them (its QImage::devicePixelRatio()).
    struct Tile {
        QRect area;
        double zoom = 0;
        QImage image;
        double ratio = 1;
    };

    // Adds a tile of the current zoom and ratio; images of other zooms or ratios that it and its
    // fellows now cover are dropped.
    void add(Tile tile);
    bool has(const QRect& area, double zoom, double ratio = 1) const;
    // The view's zoom, or its device pixel ratio, has changed from `previous` and
    // `previous_ratio`: what was drawn at them stands in, scaled, until the page is drawn anew.
    void zoom_changed(double previous, double previous_ratio = 1);
    // Drops the images, of any zoom, that lie outside `keep` (image pixels at `zoom`).
    void keep_only(const QRect& keep, double zoom);
    // Whether `area` of the image at `zoom` is covered by tiles of that zoom and ratio.
    bool covers(const QRect& area, double zoom, double ratio = 1) const;
    bool empty() const { return tiles_.empty(); }
    // The device pixels of the images held: what they cost in memory.
    qint64 pixels() const;

    // A page that cannot be drawn says why in its frame.
    void set_error(const QString& error) { error_ = error; }
    const QString& error() const { return error_; }

    // Paints the label into `label_rect` (its whole box, margin included) for the image at `zoom`
    // and `ratio`: the frame, then images of an earlier zoom or ratio scaled to it, then the tiles
    // of `zoom` and `ratio`.
    void paint(QPainter& painter, const QRect& label_rect, double zoom, double ratio = 1) const;
    // The empty white frame alone.
    static void paint_frame(QPainter& painter, const QRect& label_rect);

private:
    int page_index_;
    std::vector<Tile> tiles_;
    QString error_;
};
