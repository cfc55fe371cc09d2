// "Riconosci testo (OCR)…": the words of scanned pages read into an invisible text layer.

#include "app/app_settings.h"
#include "app/main_window.h"
#include "engine/document.h"
#include "engine/error.h"
#include "ops/recognise_text.h"
#include "prompt/error_titles.h"
#include "prompt/prompt.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace {

// Asks for the text language, then runs ops::recognise_text as one edit of the current document
// and lists the pages it skipped. The menu action built here triggers recognise_text_pdf, which
// stores the chosen language's index under LANGUAGE_KEY so that the next run starts from it. The
// outcome is filled inside the edit's work and read once edit_document has returned.
const QString OCR_TITLE = QStringLiteral("Riconosci testo (OCR)");
const QString LANGUAGE_KEY = QStringLiteral("ocr/language");

} // namespace

void MainWindow::_build_ocr_entry() {
    edit_menu_->addSeparator();
    auto* action = new QAction("Riconosci testo (&OCR)…", this);
    connect(action, &QAction::triggered, this, &MainWindow::recognise_text_pdf);
    edit_menu_->addAction(action);
}

void MainWindow::recognise_text_pdf() {
    if (!require_pdf() || !confirm_signed_edit())
        return;
    QStringList languages;
    for (const char* name : RecogniseOptions::LANGUAGE_NAMES)
        languages << QString::fromUtf8(name);
    AppSettings settings;
    // The stored index may not fit the list: with three names, 7 becomes 2 and -1 becomes 0, while
    // a value that is no number reads as 0. The clamp needs at least one name.
    const int remembered = std::clamp(settings.value(LANGUAGE_KEY, 0).toInt(), 0, int(languages.size()) - 1);
    const std::optional<QString> language =
        prompt().item(this, OCR_TITLE, "Lingua del testo", languages, remembered);
    // An answer outside the list would make indexOf give -1, which would then be stored and used
    // as the language.
    if (!language || !languages.contains(*language))
        return;
    RecogniseOptions options;
    options.language = int(languages.indexOf(*language));
    settings.setValue(LANGUAGE_KEY, options.language);

    // The threads that read the pages open copies of the file the edit's work opens.
    const QString source = current_pdf;
    const engine::Secret password = password_.copy();
    engine::OcrOutcome outcome;
    const bool done = edit_document(
        "ocr", OCR_TITLE, OCR_ERROR_TITLE,
        [&](engine::Document& doc, const QString& target, const engine::WorkProgress& progress) {
            // edit_document can run this work a second time on a freshly opened copy, so the
            // outcome is assigned whole and not added to.
            outcome = ops::recognise_text(doc, source, password, options, target, progress);
            // With every page kept there is nothing new to show: the throw makes edit_document
            // report it and return false, leaving the document on show as it was.
            if (int(outcome.kept.size()) == doc.page_count())
                throw engine::Error("nessuna pagina da riconoscere: ogni pagina ha già del testo");
        });
    if (!done || outcome.skipped.empty())
        return;
    QStringList notes;
    // Skipped pages count from 0, so page 0 is listed as "Pagina 1".
    for (const engine::OcrOutcome::Skipped& skipped : outcome.skipped)
        notes << QString("Pagina %1: %2").arg(skipped.page + 1).arg(QString::fromStdString(skipped.reason));
    prompt().message(this, MessageKind::Warning, OCR_TITLE,
                     "Alcune pagine non sono state lette:\n" + notes.join('\n'));
}
