// The page-layout tools of the "Pagine" menu, each an edit of the document on show: "Ritaglia
// pagine…" crops the pages selected in the page list, or every page; "Più pagine per foglio…" and
// "Libretto…" put the pages on new sheets.

#include "app/main_window.h"
#include "app/page_list_selection.h"
#include "engine/document.h"
#include "engine/page_boxes.h"
#include "engine/page_rotation.h"
#include "engine/work_budget.h"
#include "ops/crop.h"
#include "ops/dialogs/crop_dialog.h"
#include "ops/dialogs/nup_dialog.h"
#include "ops/dialogs/page_number_dialog.h"
#include "ops/nup.h"
#include "ops/page_numbers.h"
#include "ops/page_organiser.h"
#include "overlay/page_preview.h"
#include "prompt/error_box.h"
#include "prompt/error_titles.h"
#include "prompt/prompt.h"
#include "view/held_input.h"
#include "view/off_thread.h"
#include "view/page_list.h"

#include <exception>

namespace {

// Gathers the options for cropping, sheet layouts and page numbers, then writes each result
// through edit_document. The commands share one order: the guards, the questions, and last the
// edit, whose work receives an opened document and a target path. Cropping alone reads the
// document beforehand, because its dialog needs a picture and the boxes of a page. The options are
// locals captured by reference, so they must outlive the edit_document call.
const QString CROP_NAME = QStringLiteral("Ritaglia pagine");
const QString NUP_NAME = QStringLiteral("Più pagine per foglio");
const QString BOOKLET_NAME = QStringLiteral("Libretto");
const QString NUMBERS_NAME = QStringLiteral("Numeri di pagina");

} // namespace

void MainWindow::crop_pages_pdf() {
    if (!require_pdf() || !confirm_signed_edit())
        return;
    const std::vector<int> selected = selected_pages(*thumbs);
    // The selection is ascending, so pages 2 and 4 (0-based) show page 2 in the dialog; with
    // nothing selected the first page is shown.
    const int shown_page = selected.empty() ? 0 : selected.front();
    CropPage page;
    try {
        // The page is drawn, and what it draws measured, off the window's thread: a long
        // document's page tree alone would hold the window.
        const DocumentSource source = current_source();
        // Lives until the try block ends, so it is already gone when the error box or the crop
        // dialog opens.
        const HeldInput held(this);
        // The work opens its own document and closes it when done. It fills page by reference, so
        // page may be read only after the wait has returned.
        view::wait_off_thread(this, [&] {
            const engine::Document doc = source.open();
            page.image = overlay::render_page_picture(doc, shown_page).image;
            page.visible = engine::visible_box(doc, shown_page);
            page.rotation = engine::page_rotation(doc, shown_page);
            page.drawn = engine::drawn_box(doc, shown_page);
        });
    } catch (const std::exception& failure) {
        // Without the picture and boxes there is nothing to crop against, so a failure here ends
        // the command before the dialog and the edit.
        show_error(prompt(), this, CROP_ERROR_TITLE, failure);
        return;
    }
    CropOptions options;
    {
        // The page is moved into the dialog and must not be read afterwards. The selection only
        // supplies the dialog's starting text, empty when no page is selected; the edit goes by
        // the options the dialog gives back.
        CropDialog dialog(std::move(page), selected.empty() ? QString() : ops::selection_text(selected),
                          this);
        if (prompt().run(dialog) != QDialog::Accepted)
            return;
        options = dialog.options();
    }
    edit_document("crop", CROP_NAME, CROP_ERROR_TITLE,
                  [&](engine::Document& doc, const QString& target, const engine::WorkProgress& progress) {
                      ops::write_crop(doc, options, target, progress);
                  });
}

void MainWindow::nup_pages_pdf() {
    if (!require_pdf() || !confirm_signed_edit())
        return;
    NupOptions options;
    {
        NupDialog dialog(this);
        if (prompt().run(dialog) != QDialog::Accepted)
            return;
        options = dialog.options();
    }
    // Calls edit_document directly, not through organise as the page moves do: no page order is
    // handed back, so neither the view nor the selection is moved to follow the pages.
    edit_document("nup", NUP_NAME, LAYOUT_ERROR_TITLE,
                  [&](engine::Document& doc, const QString& target, const engine::WorkProgress& progress) {
                      ops::write_nup(doc, options, target, progress);
                  });
}

void MainWindow::booklet_pdf() {
    if (!require_pdf() || !confirm_signed_edit())
        return;
    QStringList sheets;
    for (const char* name : NupOptions::SHEET_NAMES)
        sheets << name;
    const std::optional<QString> sheet =
        prompt().item(this, BOOKLET_NAME, "Foglio (due pagine per facciata, piegato a metà):", sheets);
    // No answer means the question was dismissed; nothing has been written yet, so returning
    // leaves the document untouched.
    if (!sheet)
        return;
    const BookletOptions options{*sheet};
    edit_document("booklet", BOOKLET_NAME, LAYOUT_ERROR_TITLE,
                  [&](engine::Document& doc, const QString& target, const engine::WorkProgress& progress) {
                      ops::write_booklet(doc, options, target, progress);
                  });
}

void MainWindow::number_pages_pdf() {
    if (!require_pdf() || !confirm_signed_edit())
        return;
    PageNumberOptions options;
    {
        // The inner block destroys the dialog before the edit starts; the options declared outside
        // it carry the choices over.
        PageNumberDialog dialog(this);
        if (prompt().run(dialog) != QDialog::Accepted)
            return;
        options = dialog.options();
    }
    // The first argument is the kind that names the work file: the next edit of the same kind
    // replaces that file, so each command here uses its own.
    edit_document("numbers", NUMBERS_NAME, NUMBERS_ERROR_TITLE,
                  [&](engine::Document& doc, const QString& target, const engine::WorkProgress& progress) {
                      ops::write_page_numbers(doc, options, target, progress);
                  });
}
