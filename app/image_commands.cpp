// Operations of the tool panel, wired to their functions in ops/ and overlay/.

#include "app/main_window.h"
#include "app/shared_routines.h"
#include "engine/document.h"
#include "ops/images_to_pdf.h"
#include "ops/output_names.h"
#include "ops/page_images.h"
#include "prompt/error_titles.h"
#include "prompt/prompt.h"
#include "view/pdf_viewer.h"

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
    // A new document, which no password opens: the one on show, and its password, give way to it.
    make_document(
        path, {}, "Immagini → PDF", IMAGES_ERROR_TITLE,
        [&](const engine::WorkProgress& progress) { ops::write_images_pdf(images, path, progress); },
        WorkCount::Images);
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
        const int taken = ops::names_taken(folder, ops::page_image_names(viewer->page_count(), format));
        if (taken > 0 && !prompt().replace_files(this, "PDF → Immagini", taken))
            return;
        if (!run_work("PDF → Immagini", WorkCount::Pages, [&](const engine::WorkProgress& progress) {
                const engine::Document doc = source.open();
                ops::write_page_images(doc, folder, format, progress);
            }))
            return;
    } catch (const std::exception& failure) {
        show_error(prompt(), this, PAGES_ERROR_TITLE, failure);
        return;
    }
    prompt().message(this, MessageKind::Information, "PDF convertito",
                     QString("Immagini salvate in:\n%1").arg(folder));
}
