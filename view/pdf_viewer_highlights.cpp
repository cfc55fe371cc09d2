// The page view's marks over its pages, and bringing one of them into view.

#include "view/pdf_viewer.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

void PDFViewer::highlights_changed() {
    viewport()->update();
}

void PDFViewer::show_area(int index, const QRectF& box) {
    if (index < 0 || index >= page_count())
        return;
    // A place shown at an edge of the view is easy to miss: it comes to a third of the way in.
    constexpr int ROOM = 24;
    const int height = viewport()->height();
    const int width = viewport()->width();
    const qint64 top = column_.top(index) + PageColumn::IMAGE_OFFSET + std::llround(box.top() * zoom_);
    const qint64 bottom = column_.top(index) + PageColumn::IMAGE_OFFSET + std::llround(box.bottom() * zoom_);
    const qint64 view_top = scroll_position();
    if (top < view_top + ROOM || bottom > view_top + height - ROOM) {
        const qint64 y = std::max<qint64>(0, top - height / 3);
        verticalScrollBar()->setValue(int(std::min<qint64>(y / unit_, INT_MAX)));
    }
    const int left = page_left(index) + PageColumn::IMAGE_OFFSET + int(std::lround(box.left() * zoom_));
    const int right = page_left(index) + PageColumn::IMAGE_OFFSET + int(std::lround(box.right() * zoom_));
    const int view_left = horizontalScrollBar()->value();
    if (left < view_left || right > view_left + width)
        horizontalScrollBar()->setValue(std::max(0, left - width / 3));
}
