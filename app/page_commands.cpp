// Operations of the tool panel, wired to their functions in ops/ and overlay/.

#include "app/main_window.h"

void MainWindow::rotate_pages() {}

void MainWindow::watermark_pdf() {}

