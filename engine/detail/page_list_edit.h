#pragma once
// Private to engine/: what the verbs that change a document's pages share (engine/page_arrangement.h).

#include "engine/detail/document_access.h"

#include <unordered_set>

namespace engine::detail {

// Object numbers of pages.
using PageNumbers = std::unordered_set<int>;

// Runs plain MuPDF reads of a part of the file that may be damaged; false when MuPDF failed, and
// the caller then treats that part as absent rather than failing the whole edit.
template <typename Calls> bool tolerant(fz_context* ctx, Calls&& calls) {
    bool ok = true;
    fz_try(ctx) {
        calls();
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

// The object number of `obj`, 0 for a direct object.
int number_of(fz_context* ctx, pdf_obj* obj);
// The object number of the page a link annotation or a bookmark leads to inside this document,
// through /Dest or a GoTo action, a named destination looked up; 0 when it leads to none.
int destination_page(fz_context* ctx, pdf_document* doc, pdf_obj* item);
// Puts on the page itself what it inherits from the nodes a flat tree leaves behind.
void copy_inherited(fz_context* ctx, pdf_obj* page);
// The document now holds `pages`, in order: its tree is written as one flat level of them (each
// already carrying what it inherited), and the document's own list of its pages follows. Throws
// engine::Error.
void hold_pages(fz_context* ctx, Document& doc, KeptObjects pages);

// Forgets the removed pages (`removed_pages`, whose object numbers are `removed`) everywhere but
// in the page tree: the links on `kept` pages and the bookmarks that lead to them go (a bookmark's
// children taking its place), and so do their widgets in the form's fields. Throws engine::Error.
void forget_removed_pages(fz_context* ctx, pdf_document* doc, const KeptObjects& kept,
                          const std::vector<pdf_obj*>& removed_pages, const PageNumbers& removed);

} // namespace engine::detail
