#pragma once
// A page's boxes in its own space (points, y growing upwards, before its rotation): the area it
// shows, the crop that sets it, and the area of what it draws.

#include "engine/work_budget.h"

namespace engine {

class Document;

struct PageBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    bool empty() const { return !(x1 > x0 && y1 > y0); }
    bool operator==(const PageBox&) const = default;
};

// The area page `index` shows: its CropBox within its MediaBox, either inherited from the page
// tree, as MuPDF and other readers show it (a crop that misses the media box counts as none).
// Throws engine::Error.
PageBox visible_box(const Document& doc, int index);

// Stores `box` as the page's own CropBox, over whatever the page tree above it says. Throws
// engine::Error.
void set_crop_box(Document& doc, int index, const PageBox& box);

// The bounds of what page `index` draws (contents, annotations and form fields) within the area
// it shows; empty for a page that draws nothing there. Bounded by page_work_budget() (OverBudget)
// and stopped by `cancel` (Cancelled). Throws engine::Error.
PageBox drawn_box(const Document& doc, int index, const CancelFlag* cancel = nullptr);

} // namespace engine
