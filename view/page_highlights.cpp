/*
 * Keeps highlight rectangles per page, in page points, and draws them over a page image that is
 * already painted. Boxes pile up through add() until clear(), while the current place is held
 * apart and replaced whole by set_current(). Nothing here triggers a repaint.
 */
#include "view/page_highlights.h"

#include <QPainter>

namespace {
const QColor HIT(255, 221, 0, 110);
const QColor CURRENT(255, 140, 0, 150);

// With origin.x 100 and zoom 2, a box at x 10 starts at pixel 120.
QRectF on_screen(const QRectF& box, QPoint origin, double zoom) {
    return QRectF(origin.x() + box.x() * zoom, origin.y() + box.y() * zoom, box.width() * zoom,
                  box.height() * zoom);
}
} // namespace

void PageHighlights::clear() {
    boxes_.clear();
    current_page_ = -1;
    current_.clear();
}

void PageHighlights::add(int page, const QList<QRectF>& boxes) {
    boxes_[page].append(boxes);
}

void PageHighlights::set_current(int page, const QList<QRectF>& boxes) {
    // An empty list resets the page to -1, so paint() matches no real page.
    current_page_ = boxes.isEmpty() ? -1 : page;
    current_ = boxes;
}

const QList<QRectF>& PageHighlights::on_page(int page) const {
    // The function returns a reference, so the empty list must outlive the call.
    static const QList<QRectF> none;
    const auto found = boxes_.find(page);
    return found == boxes_.end() ? none : found->second;
}

void PageHighlights::paint(QPainter& painter, int page, QPoint origin, double zoom) const {
    const auto found = boxes_.find(page);
    if (found == boxes_.end() && page != current_page_)
        return;
    painter.save();
    // Multiplied over the page, so the text under a mark stays as dark as it was.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    if (found != boxes_.end())
        for (const QRectF& box : found->second)
            painter.fillRect(on_screen(box, origin, zoom), HIT);
    if (page == current_page_)
        for (const QRectF& box : current_)
            painter.fillRect(on_screen(box, origin, zoom), CURRENT);
    painter.restore();
}
