// Where each document was read: its page in view and zoom, kept between runs.

#include "app/document_places.h"
#include "app/main_window.h"
#include "view/page_in_view.h"
#include "view/pdf_viewer.h"

#include <algorithm>

void MainWindow::keep_document_place() {
    if (placed_document_.isEmpty() || !viewer->has_document())
        return;
    remember_place(placed_document_, DocumentPlace{std::max(0, view::page_in_view(*viewer)), viewer->zoom()});
}

void MainWindow::show_document_place() {
    placed_document_ = user_document();
    const std::optional<DocumentPlace> place = remembered_place(placed_document_);
    // Not the zoom of the document shown before.
    viewer->set_zoom(place ? place->zoom : PDFViewer::DEFAULT_ZOOM);
    show_zoom();
    // A document that has become shorter since shows its last page.
    // The first page stays at the very top of the document, as any new document shows it.
    if (place && place->page > 0 && viewer->page_count() > 0)
        viewer->goto_page(std::min(place->page, viewer->page_count() - 1));
}
