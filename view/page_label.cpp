#include "view/page_label.h"

PageLabel::PageLabel(int page_index, QWidget* parent) : QLabel(parent), page_index_(page_index) {
    setAlignment(Qt::AlignCenter);
    setStyleSheet("background: white; border: 1px solid #d1d5db; margin: 12px;");
}

void PageLabel::set_image_size(const QSize& image_size) {
    setFixedSize(image_size.width() + 28, image_size.height() + 28);
}
