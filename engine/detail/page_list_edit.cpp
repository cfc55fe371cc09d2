/*
 * Edits a document's page list by object number: finds the page an item leads to, copies inherited
 * attributes onto a page, and rebuilds the page tree from a list the document then keeps.
 */
#include "engine/detail/page_list_edit.h"

#include "engine/detail/page_tree.h"

namespace engine::detail {

// 0 can mean "direct object" because PDF reserves that number for the free list.
int number_of(fz_context* ctx, pdf_obj* obj) {
    return pdf_is_indirect(ctx, obj) ? pdf_to_num(ctx, obj) : 0;
}

int destination_page(fz_context* ctx, pdf_document* doc, pdf_obj* item) {
    int page = 0;
    tolerant(ctx, [&] {
        pdf_obj* dest = pdf_dict_get(ctx, item, PDF_NAME(Dest));
        if (!dest) {
            pdf_obj* action = pdf_dict_get(ctx, item, PDF_NAME(A));
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
                dest = pdf_dict_get(ctx, action, PDF_NAME(D));
        }
        // A name may resolve to a dictionary holding the array in /D, so the dictionary check
        // comes after.
        if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest))
            dest = pdf_lookup_dest(ctx, doc, dest);
        if (pdf_is_dict(ctx, dest))
            dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
        // [12 0 R /Fit] gives 12; a plain integer page leaves 0.
        pdf_obj* target = pdf_array_get(ctx, dest, 0);
        if (pdf_is_indirect(ctx, target))
            page = pdf_to_num(ctx, target);
    });
    return page;
}

// A cycle of /Parent entries makes MuPDF refuse the lookup: the page keeps what it has.
void copy_inherited(fz_context* ctx, pdf_obj* page) {
    tolerant(ctx, [&] { pdf_flatten_inheritable_page_items(ctx, page); });
}

void hold_pages(fz_context* ctx, Document& doc, KeptObjects pages) {
    pdf_document* pdf = detail::pdf_of(doc);
    // Reads `pages`, so it must precede the move.
    guarded(ctx, [&] { write_flat_tree(ctx, pdf, pages.data(), int(pages.size())); });
    detail::page_objects(doc) = std::move(pages);
}

} // namespace engine::detail
