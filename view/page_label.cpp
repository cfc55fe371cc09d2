#include "view/page_label.h"

#include "view/page_column.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace {

constexpr int MARGIN = 12;
const QColor BORDER(0xd1, 0xd5, 0xdb);

// An area of the image at zoom `from`, in the pixels of the image at zoom `to`.
QRectF scaled(const QRect& area, double from, double to) {
    // Areas are in device-independent pixels, so the ratio plays no part: 100 wide at zoom 1 is
    // 150 at zoom 1.5.
    const double f = to / from;
    return QRectF(area.x() * f, area.y() * f, area.width() * f, area.height() * f);
}

} // namespace

void PageLabel::add(Tile tile) {
    // Copied first, since the tile is moved from below.
    const double zoom = tile.zoom;
    const double ratio = tile.ratio;
    tiles_.push_back(std::move(tile));
    QRegion drawn;
    for (const Tile& t : tiles_)
        if (t.zoom == zoom && t.ratio == ratio)
            drawn += t.area;
    std::erase_if(tiles_, [&](const Tile& t) {
        if (t.zoom == zoom && t.ratio == ratio)
            return false;
        const QRect over = scaled(t.area, t.zoom, zoom).toAlignedRect();
        return drawn.intersected(over) == QRegion(over);
    });
}

bool PageLabel::has(const QRect& area, double zoom, double ratio) const {
    return std::any_of(tiles_.cbegin(), tiles_.cend(),
                       [&](const Tile& t) { return t.zoom == zoom && t.ratio == ratio && t.area == area; });
}

bool PageLabel::covers(const QRect& area, double zoom, double ratio) const {
    QRegion drawn;
    for (const Tile& t : tiles_)
        if (t.zoom == zoom && t.ratio == ratio)
            drawn += t.area;
    // Compared as regions, so several adjoining tiles can cover the area between them.
    return drawn.intersected(area) == QRegion(area);
}

void PageLabel::zoom_changed(double previous, double previous_ratio) {
    // One earlier zoom at most stands in while the page is drawn again: the one left, when the
    // page had been drawn at it.
    auto at_previous = [&](const Tile& t) { return t.zoom == previous && t.ratio == previous_ratio; };
    // With nothing drawn at the previous zoom, older tiles stay: going from 1 to 2 to 3 before 2
    // is drawn keeps those of 1, and the page isn't left blank.
    if (std::any_of(tiles_.cbegin(), tiles_.cend(), at_previous))
        std::erase_if(tiles_, [&](const Tile& t) { return !at_previous(t); });
}

void PageLabel::keep_only(const QRect& keep, double zoom) {
    std::erase_if(tiles_, [&](const Tile& t) {
        // A tile that touches `keep` at all is kept whole.
        if (t.zoom == zoom)
            return !t.area.intersects(keep);
        return !scaled(t.area, t.zoom, zoom).intersects(QRectF(keep));
    });
}

qint64 PageLabel::pixels() const {
    qint64 n = 0;
    // Counts the image's own pixels, not the area's: a 200 by 200 area at ratio 2 costs 160,000.
    // Widened before multiplying, so the product can't overflow an int.
    for (const Tile& t : tiles_)
        n += qint64(t.image.width()) * t.image.height();
    return n;
}

void PageLabel::paint_frame(QPainter& painter, const QRect& label_rect) {
    const QRect box = label_rect.adjusted(MARGIN, MARGIN, -MARGIN, -MARGIN);
    painter.fillRect(box, Qt::white);
    painter.fillRect(QRect(box.left(), box.top(), box.width(), 1), BORDER);
    // QRect's bottom() and right() are the last pixels inside, so these edges stay within the box.
    painter.fillRect(QRect(box.left(), box.bottom(), box.width(), 1), BORDER);
    painter.fillRect(QRect(box.left(), box.top(), 1, box.height()), BORDER);
    painter.fillRect(QRect(box.right(), box.top(), 1, box.height()), BORDER);
}

void PageLabel::paint(QPainter& painter, const QRect& label_rect, double zoom, double ratio) const {
    paint_frame(painter, label_rect);
    const QRect image_rect = label_rect.adjusted(PageColumn::IMAGE_OFFSET, PageColumn::IMAGE_OFFSET,
                                                 -PageColumn::IMAGE_OFFSET, -PageColumn::IMAGE_OFFSET);
    painter.save();
    painter.setClipRect(image_rect);
    auto current = [&](const Tile& t) { return t.zoom == zoom && t.ratio == ratio; };
    for (const Tile& t : tiles_)
        if (!current(t))
            painter.drawImage(scaled(t.area, t.zoom, zoom).translated(image_rect.topLeft()), t.image);
    for (const Tile& t : tiles_) {
        if (!current(t))
            continue;
        if (ratio == 1)
            painter.drawImage(t.area.topLeft() + image_rect.topLeft(), t.image);
        else
            // Into its area exactly: at a fractional ratio the image's pixels are not a whole
            // number of device-independent ones.
            painter.drawImage(QRectF(t.area.translated(image_rect.topLeft())), t.image);
    }
    // Drawn last, so the message lies over any tiles still held.
    if (!error_.isEmpty()) {
        painter.setPen(Qt::black);
        painter.drawText(image_rect.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, error_);
    }
    painter.restore();
}
