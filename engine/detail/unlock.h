#pragma once
// Private to engine/: unlocking a protected document that a session of its own opened.

#include "engine/detail/context.h"
#include "engine/secret.h"

namespace engine::detail {

// Nothing for a document without an opening password; otherwise tries `password` and throws
// PasswordRequired when it does not open the document.
void unlock_or_throw(fz_context* ctx, pdf_document* doc, const Secret& password);

} // namespace engine::detail
