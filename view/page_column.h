#pragma once

#include <QRectF>
#include <QSize>

#include <vector>

// The margins and spacing the column keeps, those of a default vertical box layout.
struct ColumnMetrics {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int spacing = 0;
};

// Where every page's label lies in the view's column: computed from the page bounds and the zoom
// alone, in 64-bit pixels, so the column may be as long as the document makes it.
class PageColumn {
public:
    PageColumn() = default;
    PageColumn(const std::vector<QRectF>& bounds, double zoom, const ColumnMetrics& metrics);

    int count() const { return int(images_.size()); }
    // The page image's size: MuPDF's raster of the page at the zoom.
    QSize image_size(int index) const { return images_[size_t(index)]; }
    // The label's size: the image plus its margin, border and padding.
    QSize label_size(int index) const { return image_size(index) + QSize(LABEL_EXTRA, LABEL_EXTRA); }
    // The label's top edge in the column, its margin included.
    qint64 top(int index) const { return tops_[size_t(index)]; }
    qint64 bottom(int index) const { return top(index) + label_size(index).height(); } // one past
    // The column's whole height and width, margins included.
    qint64 height() const { return height_; }
    int width() const { return width_; }
    // The label's left edge when the column is laid out `column_width` pixels wide: centred.
    int left(int index, int column_width) const;
    // The first page whose label ends below `y`; count() when none does.
    int first_ending_below(qint64 y) const;

    static constexpr int LABEL_EXTRA = 28;
    // Where the image lies inside its label.
    static constexpr int IMAGE_OFFSET = LABEL_EXTRA / 2;

private:
    ColumnMetrics metrics_;
    std::vector<QSize> images_;
    std::vector<qint64> tops_;
    qint64 height_ = 0;
    int width_ = 0;
};

namespace view {

// Pixels per step of a scroll bar showing a column `height` pixels long: 1 while the column fits
// the bar's integer range comfortably, more for longer ones.
int scroll_unit(qint64 height);

} // namespace view
