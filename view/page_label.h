#pragma once

#include <QLabel>

// One page of the page view: a white framed box of the page image's size plus 28 pixels,
// holding the image while the page is near the viewport and nothing otherwise.
class PageLabel : public QLabel {
    Q_OBJECT
public:
    explicit PageLabel(int page_index, QWidget* parent = nullptr);

    int page_index() const { return page_index_; }

    // Fixes the label's size for a page image of `image_size`, whether or not it is drawn.
    void set_image_size(const QSize& image_size);

private:
    int page_index_;
};
