#pragma once
// Private to engine/: unlocking a protected document that a session of its own opened.

#include "engine/context.h"

#include <QString>

namespace engine::detail {

// Nothing for a document without an opening password; otherwise tries `password` (its UTF-8
// copy wiped after) and throws PasswordRequired when it does not open the document.
void unlock_or_throw(fz_context* ctx, pdf_document* doc, const QString& password);

} // namespace engine::detail
