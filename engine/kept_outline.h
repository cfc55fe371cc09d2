#pragma once
// Private to engine/: the source's bookmarks that lead into the copied pages.

#include "engine/object_copier.h"

namespace engine::detail {

// Appends to the target's outline, after its last entry, the source's outline entries that lead to
// kept pages, re-pointed to their copies, in their order and nesting. An entry that leads to a
// page left out is dropped and its entries take its place; an entry that leads nowhere (a heading)
// stays when an entry below it does; web addresses and other actions stay. The walk is a loop over
// an explicit stack that visits each entry once, so an outline that loops or nests without end
// ends. Throws engine::Error; call after the pages are seeded in `copier`.
void copy_outline(fz_context* ctx, ObjectCopier& copier);

} // namespace engine::detail
