// Redaction from the "Annotazioni" menu: "Oscura area" (a mode of the annotation layer, whose
// drags become marks), "Oscura testo…" (a mark on every place of a text) and "Applica
// oscuramenti", each an edit of the document through edit_document.

#include "app/main_window.h"
#include "engine/document.h"
#include "engine/error.h"
#include "ops/redact.h"
#include "prompt/error_titles.h"
#include "prompt/prompt.h"
#include "view/annotation_layer.h"
#include "view/pdf_viewer.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QToolBar>

namespace {

const QString METADATA_QUESTION =
    QStringLiteral("Rimuovere anche i metadati del documento (titolo, autore, XMP)?");

} // namespace

// The area entry is one checkable QAction placed both in the submenu and on the annotation
// toolbar, so its check mark is the same in both. It joins the shared `modes` group, while the two
// other entries run once and hold no state.
void MainWindow::_build_redaction_entries(QMenu* menu, QActionGroup* modes) {
    QMenu* redaction = menu->addMenu("Osc&ura");
    auto* area = new QAction("&Oscura area", this);
    modes->addAction(area);
    area->setCheckable(true);
    area->setIconText("⬛");
    area->setToolTip("Oscura area");
    area->setData(int(view::AnnotationMode::Redact));
    // `triggered` comes from the user's activation, not from `setChecked`, so code that only moves
    // the check mark does not set the mode again. Focus goes to the page view when the mode
    // starts, so the keys act there.
    connect(area, &QAction::triggered, this, [this](bool on) {
        annotation_layer->set_mode(on ? view::AnnotationMode::Redact : view::AnnotationMode::None);
        if (on)
            viewer->setFocus();
    });
    redaction->addAction(area);
    annotation_bar->addAction(area);
    auto* text = new QAction("Oscura &testo…", this);
    connect(text, &QAction::triggered, this, &MainWindow::redact_text);
    redaction->addAction(text);
    auto* apply = new QAction("&Applica oscuramenti", this);
    connect(apply, &QAction::triggered, this, &MainWindow::apply_redactions);
    redaction->addAction(apply);
}

// Only places marks, through `write_text_marks`; `apply_redactions` is the separate step that
// carries them out.
void MainWindow::redact_text() {
    if (!require_pdf() || !confirm_signed_edit())
        return;
    const std::optional<QString> asked = prompt().text(this, "Oscura testo", "Testo da oscurare:", false);
    // Trimming serves only to turn away blank input: the search gets the text as typed, so " Rossi
    // " keeps both its spaces.
    if (!asked || asked->trimmed().isEmpty())
        return;
    const QString wanted = *asked;
    // The find bar's own search reads the document on show from a copy of its own.
    const QString path = current_pdf;
    // Path and password are local copies, so the work reads neither member while it runs.
    const engine::Secret password = password_.copy();
    int marked = 0;
    if (!edit_document(
            "redact-text", "Oscura testo", REDACT_ERROR_TITLE,
            [&](engine::Document& doc, const QString& target, const engine::WorkProgress& progress) {
                marked = ops::write_text_marks(doc, path, password, wanted, target, progress);
            }))
        return;
    // The typed text is filled in last, so a "%1" or "%2" inside it stays as typed.
    prompt().message(this, MessageKind::Information, "Oscura testo",
                     marked == 1
                         ? QString("1 punto del testo «%1» segnato da oscurare.").arg(wanted)
                         : QString("%1 punti del testo «%2» segnati da oscurare.").arg(marked).arg(wanted));
}

void MainWindow::apply_redactions() {
    if (!require_pdf() || !confirm_signed_edit())
        return;
    // Answering no does not cancel: it only leaves the metadata out of the removal.
    const bool metadata = prompt().question(this, "Applica oscuramenti", METADATA_QUESTION);
    annotation_layer->set_mode(view::AnnotationMode::None);
    // The selection is cleared only after a successful edit, but the drawing mode is already off
    // by then, whatever the outcome.
    if (edit_document(
            "redact", "Applica oscuramenti", REDACT_ERROR_TITLE,
            [&](engine::Document& doc, const QString& target, const engine::WorkProgress& progress) {
                ops::write_redactions(doc, metadata, target, progress);
            }))
        annotation_layer->clear_selected();
}
