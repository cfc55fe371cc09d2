// Operations of the tool panel, wired to their functions in ops/ and overlay/.

#include "app/main_window.h"
#include "app/shared_routines.h"
#include "engine/document.h"
#include "overlay/dialog_messages.h"
#include "overlay/multi_text_edit_dialog.h"
#include "overlay/stamping.h"
#include "overlay/temporary_files.h"
#include "view/pdf_viewer.h"

namespace {

// The overlay dialogs' own boxes go through the window's prompt like every other question.
DialogMessages messages_through(Prompt& prompt, QWidget* parent) {
    DialogMessages messages;
    messages.information = [&prompt, parent](const QString& title, const QString& text) {
        prompt.message(parent, MessageKind::Information, title, text);
    };
    messages.warning = [&prompt, parent](const QString& title, const QString& text) {
        prompt.message(parent, MessageKind::Warning, title, text);
    };
    messages.question = [&prompt, parent](const QString& title, const QString& text) {
        return prompt.question(parent, title, text);
    };
    messages.error = [&prompt, parent](const QString& title, const std::exception& failure) {
        show_error(prompt, parent, title, failure);
    };
    return messages;
}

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
    try {
        MultiTextEditDialog dialog(current_pdf, viewer->page_count(), this, messages_through(prompt(), this),
                                   [this] { return open_current(); });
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
        const QString out = temp_pdf("edited");
        {
            engine::Document doc = open_current();
            apply_text_boxes(doc, records, out);
        }
        set_modified(out);
        prompt().message(
            this, MessageKind::Information, "Modifiche applicate",
            "Tutti i testi inseriti sono stati applicati al PDF. Ora puoi salvare il documento.");
    } catch (const std::exception& failure) {
        show_error(prompt(), this, EDIT_ERROR_TITLE, failure);
    }
}

void MainWindow::sign_pdf() {}
