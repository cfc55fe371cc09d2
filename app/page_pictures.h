#pragma once
// The pages the placement dialogs ("✏️ Modifica PDF", "✍ Firma grafica") show of the document
// on show: opened and drawn on a thread of their own, as every operation's work is, while the
// window goes on painting; a long document's page tree alone would hold it for a third of a second.

#include "overlay/page_preview.h"

class MainWindow;

// Each call checks the current file on the user-interface thread (MainWindow::current_source),
// then opens it with the kept password and draws the page off it, holding input to the window
// and to the dialog that asks until the page is there. Throws engine::Error, or OperationStopped.
PageRenderer current_page_renderer(MainWindow& window);
