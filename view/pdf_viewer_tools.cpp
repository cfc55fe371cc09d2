// What the page view offers the tools that work over its pages: where a page is, and a painter.

#include "view/pdf_viewer.h"

QPoint PDFViewer::page_origin(int index) const {
    return label_rect_in_viewport(index).topLeft() +
           QPoint(PageColumn::IMAGE_OFFSET, PageColumn::IMAGE_OFFSET);
}

void PDFViewer::set_page_painter(PagePainter painter) {
    page_painter_ = std::move(painter);
    viewport()->update();
}
