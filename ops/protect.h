#pragma once
// An encrypted copy of a document.

#include "engine/secret.h"

#include <QString>

namespace engine {
class Document;
}

namespace ops {

// Writes `doc` to `target` encrypted with AES-256, `password` (used exactly as given) as both the
// opening and the owner password, and only the permission to extract for accessibility; objects
// nothing refers to are dropped, streams stay compressed as they were. `target` may be the document's own
// file. Throws engine::Error; `target` is then untouched.
void protect_document(engine::Document& doc, const engine::Secret& password, const QString& target);

} // namespace ops
