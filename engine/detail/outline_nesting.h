#pragma once
// Private to engine/: a heading made over bookmarks already in a document.

#include "engine/detail/context.h"

#include <QString>

namespace engine::detail {

// The number of entries at the top level of `pdf`'s outline.
int top_outline_entries(fz_context* ctx, pdf_document* pdf);

// Puts a new top-level entry titled `title`, leading to `page` (a page object's reference), in
// place of the top-level entries from `from` on, which become its entries. Throws engine::Error.
void nest_outline_under(fz_context* ctx, pdf_document* pdf, int from, const QString& title, pdf_obj* page);

} // namespace engine::detail
