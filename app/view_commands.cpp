// The page list and the zoom controls.

#include "app/main_window.h"
#include "view/page_list.h"
#include "view/pdf_viewer.h"

#include <QScrollBar>

#include <algorithm>

void MainWindow::build_thumbs() {
    thumbs->set_page_count(viewer->page_count());
    show_thumbnails();
}

void MainWindow::goto_thumb(int row) {
    // The entry chosen stays current, even where the middle of the view then falls on a later
    // page (short pages).
    list_moves_view_ = true;
    viewer->goto_page(row);
    list_moves_view_ = false;
}

void MainWindow::zoom(double delta) {
    viewer->set_zoom(viewer->zoom() + delta);
    show_zoom();
}

void MainWindow::fit_width() {
    if (viewer->page_count() < 1)
        return;
    const double page_width = viewer->page_bounds(0).width();
    const int available = std::max(300, viewer->viewport()->width() - 60);
    viewer->set_zoom(available / page_width);
    show_zoom();
}
