#pragma once
// Saving an edit of a few pages as an incremental update of the file it was made on: the file's
// own bytes, then only the objects the edit changed, so the save costs what the edit changed and
// not what the document holds.

#include <QString>

namespace engine {

class Document;

// How save_changes wrote a document.
enum class WrittenAs {
    Update,  // the file the document was read from, then an incremental update
    Rewrite, // a complete new file, as save_document writes it
};

// Writes `doc` to `target` through a ReplacementFile (so `target` may be the file `doc` was read
// from): a copy of the file `doc` was read from (its blocks shared where the file system can),
// followed by an incremental update holding the objects changed since, under the file's own
// protection. The new file is checked as an update (verify_update) before it takes the target's
// name. Where an update would not be sound, the full save of save_document instead:
// - a document MuPDF repaired, or whose page tree is held otherwise than the file lists it: its
//   last revision is not the document, and an update would be read against it;
// - a hybrid file (a classic table that names a cross-reference stream in /XRefStm): the update's
//   trailer would carry the old /XRefStm, which readers then read after the update;
// - a document not read from a file of this engine's, or with a signature waiting to be written.
// Throws engine::Error; `target` is then untouched.
WrittenAs save_changes(Document& doc, const QString& target);

// True when the file `doc` was read from holds more than one revision: incremental updates after
// its first cross-reference section (a linearized file's first-page section counts as one). Asked
// of a document as it was read, before any change: a change opens a section of its own.
bool has_updates(const Document& doc);

// The same of the PDF at `path`, read by its cross-reference sections alone (no page, no object,
// no password: the sections are not encrypted), so asking costs a small part of an opening. False
// for a file that cannot be read that way: nothing is known to be appended to it.
bool file_has_updates(const QString& path);

} // namespace engine
