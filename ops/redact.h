#pragma once
// Redaction of a document: marks over a text's every place or over areas, and their application,
// written as a full rewrite so that nothing of what was removed stays in the file.

#include "engine/secret.h"
#include "engine/work_progress.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

namespace engine {
class Document;
}

namespace ops {

// An area to redact: points on page `page` (0-based) as it is shown, from its top-left corner.
struct RedactionArea {
    int page = 0;
    QRectF rect;
};

// What the command line redacts in one go.
struct RedactOptions {
    QStringList texts;                // every place of each, matched as the find bar matches
    std::vector<RedactionArea> areas; // each dragged or given area
    bool metadata = false;            // also drop /Info and the XMP stream
};

// Marks every place of `text` in `doc`, which is the file at `path` (opened with `password`),
// matched as the find bar matches (letter case and accents ignored): a mark per place, and one over
// each widget of a field whose value holds it; outline titles holding it have it blacked out at
// once. Gives how many places were marked. Changes `doc` in memory
// only. Throws engine::Error.
int mark_text(engine::Document& doc, const QString& path, const engine::Secret& password, const QString& text,
              const engine::WorkProgress& progress = {});

// Adds a mark over `area` and writes the document to `target`. Throws engine::Error; `target` is
// then untouched.
void write_area_mark(engine::Document& doc, const RedactionArea& area, const QString& target);

// Marks every place of `text` (as mark_text) and writes the document to `target`; gives how many.
// Throws engine::Error ("testo non trovato" when the text is nowhere); `target` is then untouched.
int write_text_marks(engine::Document& doc, const QString& path, const engine::Secret& password,
                     const QString& text, const QString& target, const engine::WorkProgress& progress = {});

// Applies every mark of `doc`, drops the metadata when `metadata` is set and writes the whole
// document anew to `target`. Throws engine::Error (a page that cannot be filtered named in it);
// `target` is then untouched.
void write_redactions(engine::Document& doc, bool metadata, const QString& target,
                      const engine::WorkProgress& progress = {});

// The command line's redaction: marks every text (a text found nowhere throws "testo non
// trovato", nothing written) and every area, then applies them as write_redactions.
void write_redaction(engine::Document& doc, const QString& path, const engine::Secret& password,
                     const RedactOptions& options, const QString& target,
                     const engine::WorkProgress& progress = {});

} // namespace ops
