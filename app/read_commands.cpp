// Search, printing and the help menu.

#include "app/main_window.h"

void MainWindow::search_text() {}

void MainWindow::print_pdf() {}

void MainWindow::show_text_file(const QString&, const QString&) {}

void MainWindow::show_about() {}
