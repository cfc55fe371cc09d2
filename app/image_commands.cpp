// Operations of the tool panel, wired to their functions in ops/ and overlay/.

#include "app/main_window.h"
#include "app/prompt.h"
#include "app/shared_routines.h"
#include "engine/document.h"
#include "ops/images_to_pdf.h"
#include "ops/output_names.h"
#include "ops/page_images.h"
#include "view/pdf_viewer.h"

namespace {
const QString IMAGES_ERROR_TITLE = QStringLiteral("Errore conversione immagini");
const QString PAGES_ERROR_TITLE = QStringLiteral("Errore conversione PDF in immagini");
} // namespace

void MainWindow::images_to_pdf() {
    if (!confirm_discard())
        return;
    const QStringList images =
        prompt().open_files(this, "Scegli immagini", "Immagini (*.png *.jpg *.jpeg *.bmp *.tif *.tiff)");
    if (images.isEmpty())
        return;
    const QString path = ask_save(prompt(), this, "immagini_zelkora.pdf");
    if (path.isEmpty())
        return;
    try {
        if (!run_work("Immagini → PDF", WorkCount::Images, [&](const engine::WorkProgress& progress) {
                write_images_pdf(images, path, progress);
            }))
            return;
        // The new file is the document from here on, even if it cannot be shown.
        current_pdf = path;
        original_pdf = path;
        dirty = false;
        refresh();
    } catch (const std::exception& failure) {
        show_error(prompt(), this, IMAGES_ERROR_TITLE, failure);
    }
}

void MainWindow::pdf_to_images() {
    if (!require_pdf())
        return;
    const QString folder = prompt().existing_folder(this, "Cartella dove salvare le immagini");
    if (folder.isEmpty())
        return;
    const std::optional<QString> choice =
        prompt().item(this, "Formato immagine", "Formato", {"PNG", "JPG"}, 0);
    if (!choice)
        return;
    const engine::PageImageFormat format =
        *choice == "JPG" ? engine::PageImageFormat::Jpeg : engine::PageImageFormat::Png;
    try {
        const DocumentSource source = current_source();
        // The view shows the pages of the document's own page tree, one for each page written.
        const int taken = names_taken(folder, page_image_names(viewer->page_count(), format));
        if (taken > 0 && !prompt().replace_files(this, "PDF → Immagini", taken))
            return;
        if (!run_work("PDF → Immagini", WorkCount::Pages, [&](const engine::WorkProgress& progress) {
                const engine::Document doc = source.open();
                write_page_images(doc, folder, format, progress);
            }))
            return;
    } catch (const std::exception& failure) {
        show_error(prompt(), this, PAGES_ERROR_TITLE, failure);
        return;
    }
    prompt().message(this, MessageKind::Information, "PDF convertito",
                     QString("Immagini salvate in:\n%1").arg(folder));
}
