#pragma once
// Redaction: marks over what is to go (Redact annotations, framed in red until applied) and
// their application, which removes from the page's content what lies under them, blanks the
// covered pixels of its pictures and draws a black box in their place. Coordinates are in points
// on the page as it is shown (crop box and rotation applied), origin at its top-left corner, y
// downwards: the space of engine/annotations.h.

#include "engine/work_progress.h"

#include <QRectF>

#include <vector>

namespace engine {

class Document;

// Adds one mark to page `index` covering `areas` (a box per line of a text, or one dragged area).
// Gives its number among the page's annotations. Changes `doc` in memory only. Throws
// engine::Error (Italian) for a page out of range or no area with room in it.
int add_redaction_mark(Document& doc, int index, const std::vector<QRectF>& areas);

// How many marks not yet applied the document holds, over all its pages. Throws engine::Error.
int redaction_mark_count(const Document& doc);

// Applies every mark of the document: the glyphs under a mark are removed from the content (the
// rest of each line keeps its place), the covered pixels of pictures are set to black in the
// pictures' own data, annotations and form fields lying under a mark are removed, and a black box
// is drawn over each mark. Gives how many pages were redacted. A page whose content cannot be
// filtered is named in the engine::Error thrown, and `doc` is then not to be saved. Changes `doc`
// in memory only; a full save (never an incremental one) leaves nothing of what went.
int apply_redactions(Document& doc, const WorkProgress& progress = {});

// Removes the document's information dictionary (title, author, …) and its XMP metadata stream.
void remove_metadata(Document& doc);

} // namespace engine
