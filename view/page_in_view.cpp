#include "view/page_in_view.h"

#include "view/pdf_viewer.h"

namespace view {

int page_in_view(const PDFViewer& viewer) {
    const int count = viewer.page_count();
    if (count < 1)
        return -1;
    const qint64 middle = viewer.scroll_position() + viewer.viewport()->height() / 2;
    // The last page whose top is at or above the middle; pages are in column order.
    int low = 0, high = count - 1;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (viewer.page_top(mid) <= middle)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

} // namespace view
