// Operations of the tool panel, wired to their functions in ops/ and overlay/.

#include "app/main_window.h"

void MainWindow::images_to_pdf() {}

void MainWindow::pdf_to_images() {}

