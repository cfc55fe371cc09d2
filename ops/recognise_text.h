#pragma once
// Scanned pages made searchable: an invisible layer of the words Tesseract reads in them.

#include "engine/ocr.h"
#include "engine/secret.h"
#include "engine/work_progress.h"

#include <QString>

#include <array>

namespace engine {
class Document;
}

struct RecogniseOptions {
    int language = 0;        // an index into LANGUAGE_NAMES
    QString pages = "tutte"; // a page selection (ops/page_selection.h)
    bool redo = false;       // read again the pages whose only text is an earlier layer of ours
    int jobs = 0;            // threads; 0 for one per core

    // The languages as the window offers them, and Tesseract's codes for them (which the
    // command line takes), in the same order.
    static constexpr std::array<const char*, 3> LANGUAGE_NAMES{"Italiano", "Inglese", "Italiano + Inglese"};
    static constexpr std::array<const char*, 3> LANGUAGE_CODES{"ita", "eng", "ita+eng"};
    static constexpr int JOBS_HIGH = 256;
};

namespace ops {

// Reads the selected pages of `doc` that have no text of their own into invisible text layers
// (engine::recognise_text; `source` and `password` open the threads' copies of the same file)
// and saves the document to `target`. Throws engine::Error (PageSelectionError for a malformed
// selection); `target` is then untouched. `progress` counts the pages and stops the work
// between and inside them (engine::Cancelled).
engine::OcrOutcome recognise_text(engine::Document& doc, const QString& source,
                                  const engine::Secret& password, const RecogniseOptions& options,
                                  const QString& target, const engine::WorkProgress& progress = {});

} // namespace ops
