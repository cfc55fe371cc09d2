#pragma once
// Private to engine/: the source's bookmarks that lead into the copied pages.

#include "engine/detail/object_copier.h"

#include <vector>

namespace engine::detail {

// One entry of a source's outline as read, borrowing the source's objects.
struct OutlineEntry {
    pdf_obj* item = nullptr;          // null for the outline's root
    pdf_obj* explicit_dest = nullptr; // for an entry that leads to a page
    int page = 0;         // the page's object number; 0 for none, -1 for a name that names nothing
    bool heading = false; // no destination or action at all
    bool open = false;
    std::vector<int> children; // indexes of the entries below it, in order
};

// Every entry of the source's outline, the root first and each after its parent. The walk is a
// loop over an explicit stack that visits each entry once and reads 64 levels deep at most, so an
// outline that loops or nests without end ends. Throws engine::Error.
std::vector<OutlineEntry> read_outline(fz_context* ctx, pdf_document* src);

// Appends to the target's outline, after its last entry, the entries of `outline` (read from the
// copier's source) that lead to pages seeded in `copier`, re-pointed to the copies, in their
// order and nesting. An entry that leads to a page left out, or names nothing, is dropped and its
// entries take its place; a heading stays when an entry below it does; web addresses and other
// actions stay. Throws engine::Error.
void copy_outline(fz_context* ctx, ObjectCopier& copier, const std::vector<OutlineEntry>& outline);

} // namespace engine::detail
