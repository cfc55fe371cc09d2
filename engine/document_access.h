#pragma once
// Private to engine/: the MuPDF objects behind an engine::Document, for the engine's own verbs
// (stamping, rotation, saving, …) that live in files of their own.

#include "engine/context.h"
#include "engine/document.h"
#include "engine/page_tree.h"

namespace engine::detail {

// The document's MuPDF object, borrowed: valid while `doc` lives. Throws PasswordRequired while
// the document is locked.
pdf_document* pdf_of(const Document& doc);
// The opening password that unlocked `doc`, UTF-8; empty when it needed none. Borrowed: valid, and
// wiped, with `doc`.
const QByteArray& unlocking_password(const Document& doc);
// The page objects the document holds, in order, as read from its tree (engine/page_tree.h), for
// the verbs that change which pages it holds: they keep this list true to the tree they write.
// Throws PasswordRequired while the document is locked.
KeptObjects& page_objects(Document& doc);

} // namespace engine::detail
