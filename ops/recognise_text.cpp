/*
 * Checks the options, turns them into engine settings, runs the engine's recognition on the open
 * document and saves the result.
 */
#include "ops/recognise_text.h"

#include "engine/document.h"
#include "engine/error.h"
#include "engine/save.h"
#include "ops/page_selection.h"

namespace ops {

engine::OcrOutcome recognise_text(engine::Document& doc, const QString& source,
                                  const engine::Secret& password, const RecogniseOptions& options,
                                  const QString& target, const engine::WorkProgress& progress) {
    // Guards the array lookup below, which has no bounds check.
    if (options.language < 0 || options.language >= int(RecogniseOptions::LANGUAGE_CODES.size()))
        throw engine::Error("lingua del riconoscimento sconosciuta");
    engine::OcrSettings settings;
    settings.languages = RecogniseOptions::LANGUAGE_CODES[size_t(options.language)];
    settings.pages = parse_pages(options.pages, doc.page_count());
    // parse_pages drops pages past the end, so "9" on a four-page document arrives here as an
    // empty list.
    if (settings.pages.empty())
        throw engine::Error("nessuna pagina scelta");
    settings.redo = options.redo;
    settings.jobs = options.jobs;
    const engine::OcrOutcome outcome = engine::recognise_text(doc, source, password, settings, progress);
    // The last point where a cancellation can stop the work before the target is written.
    progress.check();
    engine::save_document(doc, target);
    return outcome;
}

} // namespace ops
