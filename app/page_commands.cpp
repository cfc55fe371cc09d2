// Operations of the tool panel, wired to their functions in ops/ and overlay/.

#include "app/main_window.h"
#include "app/prompt.h"
#include "app/shared_routines.h"
#include "engine/document.h"
#include "ops/dialogs/watermark_dialog.h"
#include "ops/rotation.h"
#include "ops/watermark.h"

#include <exception>

namespace {
// Each command passes its guards, asks the user for settings, then has run_work write a changed
// copy of the current document to a temporary PDF. Only when that work reports success does
// set_modified receive the new file. A refusal, a cancelled question or a false result returns
// earlier, and an exception ends in an error box.
const QString ROTATE_ERROR_TITLE = QStringLiteral("Errore rotazione");
const QString WATERMARK_ERROR_TITLE = QStringLiteral("Errore filigrana");
} // namespace

void MainWindow::rotate_pages() {
    if (!require_pdf())
        return;
    if (!confirm_signed_edit())
        return;
    const std::optional<QString> angle =
        prompt().item(this, "Ruota pagine", "Angolo", {"90", "180", "270"}, 0);
    if (!angle)
        return;
    const std::optional<QString> pages =
        prompt().text(this, "Pagine", "Pagine da ruotare: tutte oppure es. 1,3,5-8", false, "tutte");
    if (!pages)
        return;
    try {
        const QString target = temp_pdf("rotate");
        const DocumentSource source = current_source();
        // The angle is picked from fixed numerals, so "270" becomes 270; the page text goes on as
        // typed, unchecked here.
        const RotationOptions options{angle->toInt(), *pages};
        if (!run_work("Ruota pagine", WorkCount::Pages, [&](const engine::WorkProgress& progress) {
                // The document lives only inside the work, so it is closed before set_modified
                // gets the target.
                engine::Document doc = source.open();
                write_rotation(doc, options, target, progress);
            }))
            return;
        set_modified(target);
    } catch (const std::exception& failure) {
        show_error(prompt(), this, ROTATE_ERROR_TITLE, failure);
    }
}

void MainWindow::watermark_pdf() {
    if (!require_pdf())
        return;
    if (!confirm_signed_edit())
        return;
    WatermarkOptions options;
    {
        // The inner block destroys the dialog before the work starts; the options are declared
        // outside it because the work still reads them.
        WatermarkDialog dialog(this);
        if (prompt().run(dialog) != QDialog::Accepted)
            return;
        options = dialog.options();
    }
    try {
        const QString target = temp_pdf("watermark");
        const DocumentSource source = current_source();
        if (!run_work("Filigrana", WorkCount::Pages, [&](const engine::WorkProgress& progress) {
                engine::Document doc = source.open();
                write_watermark(doc, options, target, progress);
            }))
            return;
        set_modified(target);
    } catch (const std::exception& failure) {
        show_error(prompt(), this, WATERMARK_ERROR_TITLE, failure);
    }
}
