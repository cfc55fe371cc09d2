// Operations of the tool panel, wired to their functions in ops/ and overlay/.

#include "app/main_window.h"
#include "engine/document.h"
#include "ops/dialogs/watermark_dialog.h"
#include "ops/rotation.h"
#include "ops/watermark.h"
#include "prompt/error_titles.h"
#include "prompt/prompt.h"

// Rotates pages or applies a watermark. Each command passes require_pdf and confirm_signed_edit,
// gathers its options, and only then gives edit_document the work that writes the changed copy to
// target, so a refusal or a dismissed question returns before any work file is made. The work
// captures its options by reference, which holds because edit_document returns after the work has
// ended.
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
    // The page text goes on as typed, "1,3,5-8" for instance; a failure thrown over it during the
    // work appears under ROTATE_ERROR_TITLE.
    const RotationOptions options{angle->toInt(), *pages};
    edit_document("rotate", "Ruota pagine", ROTATE_ERROR_TITLE,
                  [&](engine::Document& doc, const QString& target, const engine::WorkProgress& progress) {
                      ops::write_rotation(doc, options, target, progress);
                  });
}

void MainWindow::watermark_pdf() {
    if (!require_pdf())
        return;
    if (!confirm_signed_edit())
        return;
    WatermarkOptions options;
    {
        WatermarkDialog dialog(this);
        if (prompt().run(dialog) != QDialog::Accepted)
            return;
        options = dialog.options();
    }
    edit_document("watermark", "Filigrana", WATERMARK_ERROR_TITLE,
                  [&](engine::Document& doc, const QString& target, const engine::WorkProgress& progress) {
                      ops::write_watermark(doc, options, target, progress);
                  });
}
