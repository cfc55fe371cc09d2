/*
 * Lays the pages out in one pass of the constructor, a running y giving each label its top. Sizes
 * and tops share the page index, and the queries work from them alone, so another zoom takes
 * another PageColumn.
 */
#include "view/page_column.h"

#include "engine/document.h"

#include <algorithm>

PageColumn::PageColumn(const std::vector<QRectF>& bounds, double zoom, const ColumnMetrics& metrics)
    : metrics_(metrics) {
    images_.reserve(bounds.size());
    tops_.reserve(bounds.size());
    qint64 y = metrics.top;
    int widest = 0;
    for (const QRectF& page : bounds) {
        const QSize image = engine::raster_size(page, zoom);
        images_.push_back(image);
        tops_.push_back(y);
        y += image.height() + LABEL_EXTRA + metrics.spacing;
        widest = std::max(widest, image.width() + LABEL_EXTRA);
    }
    // The loop adds spacing after the last page too, so it comes off again: top 10, spacing 6,
    // bottom 10 and one image 100 high give y 144 and height 148.
    height_ = bounds.empty() ? 0 : y - metrics.spacing + metrics.bottom;
    width_ = bounds.empty() ? 0 : widest + metrics.left + metrics.right;
}

int PageColumn::left(int index, int column_width) const {
    const int available = std::max(column_width, width_) - metrics_.left - metrics_.right;
    return metrics_.left + std::max(0, (available - label_size(index).width()) / 2);
}

int PageColumn::first_ending_below(qint64 y) const {
    // Tops rise with the index, and so do bottoms.
    int low = 0;
    // One past the last page, so the search can end at count().
    int high = count();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (bottom(mid) <= y)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

namespace view {

int scroll_unit(qint64 height) {
    // Qt adds page steps to values; half the integer range leaves room for that.
    constexpr qint64 RANGE = qint64(1) << 30;
    // Rounds up, so 2^30 pixels give 1 and one more gives 2; the max keeps an empty column at 1.
    return int(std::max<qint64>(1, (height + RANGE - 1) / RANGE));
}

} // namespace view
