// Operations of the tool panel, wired to their functions in ops/ and overlay/.

#include "app/main_window.h"
#include "app/page_pictures.h"
#include "engine/document.h"
#include "engine/error.h"
#include "overlay/multi_text_edit_dialog.h"
#include "overlay/signature_dialog.h"
#include "overlay/signature_placement_dialog.h"
#include "overlay/stamping.h"
#include "overlay/temporary_files.h"
#include "prompt/error_box.h"
#include "prompt/error_titles.h"
#include "prompt/prompt.h"
#include "view/pdf_viewer.h"

namespace {

// Gives one path per record, in record order.
QStringList pictures_of(const QList<Modification>& records) {
    QStringList paths;
    for (const Modification& record : records)
        paths << record.png;
    return paths;
}

} // namespace

void MainWindow::simple_edit_pdf() {
    if (!require_pdf())
        return;
    if (!confirm_signed_edit())
        return;
    try {
        MultiTextEditDialog dialog(prompt(), current_pdf, viewer->page_count(), this,
                                   current_page_renderer(*this));
        if (prompt().run(dialog) != QDialog::Accepted)
            return;
        const QList<Modification> records = dialog.modifications();
        // The pictures are only needed until the work file is written, whether or not it is.
        const TemporaryFiles pictures(pictures_of(records));
        if (records.isEmpty()) {
            prompt().message(this, MessageKind::Information, "Nessuna modifica",
                             "Non hai inserito nessun testo nel PDF.");
            return;
        }
        if (edit_document("edited", "Modifica PDF", EDIT_ERROR_TITLE,
                          [&](engine::Document& doc, const QString& target, const engine::WorkProgress&) {
                              overlay::apply_text_boxes(doc, records, target);
                          }))
            prompt().message(
                this, MessageKind::Information, "Modifiche applicate",
                "Tutti i testi inseriti sono stati applicati al PDF. Ora puoi salvare il documento.");
    } catch (const std::exception& failure) {
        show_error(prompt(), this, EDIT_ERROR_TITLE, failure);
    }
}

void MainWindow::sign_pdf() {
    if (!require_pdf())
        return;
    if (!confirm_signed_edit())
        return;
    SignatureOptions options;
    {
        SignatureDialog dialog(prompt(), viewer->page_count(), this);
        if (prompt().run(dialog) != QDialog::Accepted)
            return;
        options = dialog.options();
    }
    // The questions that follow draw the page and may fail; the stamping itself is the edit.
    try {
        const int page_index = options.page - 1;
        int held = 0;
        {
            const DocumentSource source = current_source();
            // The view's reading of the very file on show counts its pages already; another
            // opening would read the whole tree again.
            const std::shared_ptr<const std::vector<int>> numbers =
                viewer->current_path() == source.path() ? viewer->page_numbers() : nullptr;
            if (numbers && !numbers->empty())
                held = int(numbers->size());
            else if (!run_work("Firma grafica", WorkCount::Pages,
                               [&](const engine::WorkProgress&) { held = source.open().page_count(); }))
                return;
        }
        if (page_index >= held)
            throw engine::Error(
                QString("la pagina %1 non esiste nel documento").arg(page_index + 1).toStdString());
        // The stamping runs as the work of the edit, on a document of its own.
        const auto stamp = [&](const QRectF& rect, const QString& image) {
            edit_document("signed", "Firma grafica", SIGN_ERROR_TITLE,
                          [&](engine::Document& doc, const QString& target, const engine::WorkProgress&) {
                              overlay::apply_signature(doc, page_index, rect, image, target);
                          });
        };
        SignaturePlacement where{.pdf_path = current_pdf,
                                 .page_index = page_index,
                                 .font_size = options.font_size,
                                 .width = double(options.width),
                                 .start = QPoint(options.x, options.y),
                                 .renderer = current_page_renderer(*this)};
        if (const QString problem = overlay::signature_options_problem(options); !problem.isEmpty()) {
            prompt().message(this, MessageKind::Warning, "Firma mancante", problem);
            return;
        }
        if (options.written) {
            where.text = options.text.trimmed();
            SignaturePlacementDialog placement(where, this);
            if (prompt().run(placement) != QDialog::Accepted)
                return;
            const RasterText picture = placement.export_text_signature_png();
            // Only needed until the work file is written, whether or not it is.
            const TemporaryFiles made({picture.png});
            stamp(QRectF(placement.pdf_x, placement.pdf_y, picture.w, picture.h), picture.png);
        } else {
            // The path as typed or picked, untrimmed.
            const QString image = options.file;
            where.image_path = image;
            SignaturePlacementDialog placement(where, this);
            if (prompt().run(placement) != QDialog::Accepted)
                return;
            stamp(QRectF(placement.pdf_x, placement.pdf_y, placement.pdf_w, placement.pdf_h), image);
        }
    } catch (const std::exception& failure) {
        show_error(prompt(), this, SIGN_ERROR_TITLE, failure);
    }
}
