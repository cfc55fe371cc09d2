// The question asked before the first edit of a digitally signed document: every edit writes the
// file anew, so the signature no longer matches what it signed.

#include "app/main_window.h"
#include "app/shared_routines.h"
#include "engine/signature_fields.h"
#include "prompt/prompt.h"
#include "view/off_thread.h"
#include "view/pdf_viewer.h"

#include <exception>

bool MainWindow::confirm_signed_edit() {
    // The work files made from a base document carry its signature too: agreed once is enough
    // until another document becomes the base.
    if (!signature_consent_.isEmpty() && signature_consent_ == original_pdf)
        return true;
    bool is_signed = false;
    try {
        const DocumentSource source = current_source();
        // The page view read the document on show once, and found out then.
        const std::optional<bool> known =
            viewer->current_path() == current_pdf ? viewer->holds_signature() : std::nullopt;
        if (known)
            is_signed = *known;
        else
            // Opening a long document reads its cross-reference table: on a thread of its own.
            view::wait_off_thread(this, [&] { is_signed = engine::has_signed_signature(source.open()); });
    } catch (const OperationStopped&) {
        // The current file was replaced and the user has answered about it: the edit stops here.
        return false;
    } catch (const std::exception&) {
        // A document that cannot be read is the operation's to report, under its own title.
        return true;
    }
    if (!is_signed)
        return true;
    if (!prompt().question(
            this, "Documento firmato",
            "Il documento è firmato digitalmente: la modifica renderà non valida la firma. Continuare?"))
        return false;
    signature_consent_ = original_pdf;
    return true;
}
