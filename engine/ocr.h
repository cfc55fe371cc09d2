#pragma once
// Scanned pages made searchable: the words Tesseract reads in a page's picture written into the
// page as an invisible text layer, each word over the word it was read from.

#include "engine/secret.h"
#include "engine/work_progress.h"

#include <QString>

#include <string>
#include <vector>

namespace engine {

class Document;

struct OcrSettings {
    std::string languages = "ita"; // Tesseract's codes: "ita", "eng", "ita+eng"
    std::vector<int> pages;        // 0-based, in order; empty for every page
    bool redo = false;             // read again the pages whose only text is a layer of ours
    int jobs = 0;                  // threads; 0 for one per core
};

struct OcrOutcome {
    int read = 0;          // pages given a layer
    std::vector<int> kept; // pages left as they were: they have text of their own
    struct Skipped {
        int page;           // 0-based
        std::string reason; // Italian, as OverBudget words it
    };
    std::vector<Skipped> skipped; // pages too large or complex to be drawn within the budget
};

// Reads the pages of `doc` that have no text of their own (and, with `redo`, those whose only
// text is a layer this engine wrote, whose layer is replaced) and gives each the layer of the
// words read; no other page is changed, and the pages' own content streams and pictures are left
// as they are. The pages are drawn in grey at 300 dpi, or at a scanned picture's own resolution
// (200 to 600 dpi) when the page draws one picture, and read on `jobs` threads, each with its own
// Tesseract and its own open copy of the document at `path` (which `doc` was opened from,
// unlocked with `password`); the layers are written in page order. `progress` counts the pages
// ("Pagina N di M") and stops the work between and inside pages (Cancelled, `doc` then holding
// the layers of the pages before). A page that cannot be drawn within its share of the memory
// budget is skipped and named in the outcome. Throws engine::Error: for a missing language pack
// naming its Debian package, before any page is read.
OcrOutcome recognise_text(Document& doc, const QString& path, const Secret& password,
                          const OcrSettings& settings, const WorkProgress& progress = {});

} // namespace engine
