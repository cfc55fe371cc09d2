// Operations of the tool panel, wired to their functions in ops/ and overlay/.

#include "app/main_window.h"

void MainWindow::simple_edit_pdf() {}

void MainWindow::sign_pdf() {}

