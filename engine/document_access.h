#pragma once
// Private to engine/: the MuPDF objects behind an engine::Document, for the engine's own verbs
// (stamping, rotation, saving, …) that live in files of their own.

#include "engine/context.h"
#include "engine/document.h"

namespace engine::detail {

// The document's MuPDF object, borrowed: valid while `doc` lives. Throws PasswordRequired while
// the document is locked.
pdf_document* pdf_of(const Document& doc);
// The opening password that unlocked `doc`, UTF-8; empty when it needed none. Borrowed: valid, and
// wiped, with `doc`.
const QByteArray& unlocking_password(const Document& doc);

} // namespace engine::detail
