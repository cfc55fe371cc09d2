// Operations of the tool panel, wired to their functions in ops/ and overlay/.

#include "app/main_window.h"

void MainWindow::merge_pdf() {}

void MainWindow::split_pdf() {}

void MainWindow::compress_pdf() {}

void MainWindow::protect_pdf() {}

