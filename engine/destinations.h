#pragma once
// Private to engine/: where a link or an outline item of a source document leads, once some of its
// pages are copied into another document. Plain C under the caller's fz_try.

#include "engine/object_copier.h"

namespace engine::detail {

enum class Reach {
    Elsewhere, // no page of this document: a web address, another file, a named action, nothing
    Kept,      // a page that was copied: the copy leads to the page's copy
    Lost,      // a page that was left out, or a named destination that names nothing
};

// Where `item` (a link annotation or an outline item, borrowed) leads: its /Dest, or the /D of its
// GoTo action, named destinations looked up in the source's name tree or /Dests. For Kept,
// `*explicit_dest` is the explicit destination (an array naming the page first, borrowed).
Reach destination_reach(fz_context* ctx, const ObjectCopier& copier, pdf_obj* item, pdf_obj** explicit_dest);

// Gives `copy`, the target's copy of an item whose reach was Kept, that destination as an
// explicit /Dest to the copied page, in place of its /Dest or GoTo action.
void repoint(fz_context* ctx, ObjectCopier& copier, pdf_obj* copy, pdf_obj* explicit_dest);

} // namespace engine::detail
