#pragma once
// Saving an edited document to a file.

#include <QString>

namespace engine {

class Document;

struct SaveOptions {
    int garbage = 4;     // MuPDF's garbage collection level: 4 also merges duplicate objects
    bool deflate = true; // compress uncompressed streams with deflate
    bool clean = false;  // rewrite page content streams in a clean form
};

// Writes `doc` as a complete PDF to `target` through a ReplacementFile, so `target` may be the very
// file `doc` was opened from. A document that was opened with a password is written encrypted as
// it was, with the same password. Throws engine::Error; the target is then untouched.
void save_document(Document& doc, const QString& target, const SaveOptions& options = {});

} // namespace engine
