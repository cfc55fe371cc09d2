#pragma once
// Private to engine/: where a link or an outline item of a source document leads, once some of its
// pages are copied into another document. Plain C under the caller's fz_try.

#include "engine/detail/object_copier.h"

namespace engine::detail {

enum class Reach {
    Elsewhere, // no page of this document: a web address, another file, a named action, nothing
    Kept,      // a page that was copied: the copy leads to the page's copy
    Lost,      // a page that was left out, or a named destination that names nothing
};

// The explicit destination (an array naming its page first, borrowed) that `dest` comes to: through
// a dictionary's /D and named destinations looked up in `src`, a few hops at most, so a name that
// names itself ends; null for anything else.
pdf_obj* explicit_destination(fz_context* ctx, pdf_document* src, pdf_obj* dest);

// The page of the source that `item` (a link annotation or an outline item, borrowed) leads to:
// through its /Dest, or the /D of its GoTo action, named destinations looked up in the source's
// name tree or /Dests. Gives the page's object number, with `*explicit_dest` its explicit
// destination (an array naming the page first, borrowed); 0 when it leads to no page of the
// source (Reach::Elsewhere), -1 when its destination names nothing (Reach::Lost).
int destination_page(fz_context* ctx, pdf_document* src, pdf_obj* item, pdf_obj** explicit_dest);

// Where `item` leads once the pages seeded in `copier` are copied.
Reach destination_reach(fz_context* ctx, const ObjectCopier& copier, pdf_obj* item, pdf_obj** explicit_dest);

// Gives `copy`, the target's copy of an item whose reach was Kept, that destination as an
// explicit /Dest to the copied page, in place of its /Dest or GoTo action.
void repoint(fz_context* ctx, ObjectCopier& copier, pdf_obj* copy, pdf_obj* explicit_dest);

} // namespace engine::detail
