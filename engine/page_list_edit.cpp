/*
 * Replaces a document's page tree with a single flat node and reads page numbers out of links and
 * outline items. A page order is put in place by hold_pages, which writes the tree and then stores
 * the same list as the document's kept pages. Callers run copy_inherited on the existing pages
 * first, because the new node holds no inheritable entries.
 */
#include "engine/page_list_edit.h"

namespace engine::detail {

namespace {

// Plain C under the caller's fz_try: makes `pages` the whole tree, one level deep. The pages
// already carry what they inherited (copy_inherited).
void write_flat_tree(fz_context* ctx, pdf_document* doc, pdf_obj* const* pages, int count) {
    pdf_obj* kids = nullptr;
    pdf_obj* node = nullptr;
    pdf_obj* ref = nullptr;
    // MuPDF reports errors by longjmp, so locals assigned inside fz_try and dropped in fz_always
    // need fz_var to keep their current values.
    fz_var(kids);
    fz_var(node);
    fz_var(ref);
    fz_try(ctx) {
        kids = pdf_new_array(ctx, doc, count);
        for (int i = 0; i < count; ++i)
            pdf_array_push(ctx, kids, pages[i]);
        node = pdf_new_dict(ctx, doc, 3);
        pdf_dict_put(ctx, node, PDF_NAME(Type), PDF_NAME(Pages));
        pdf_dict_put(ctx, node, PDF_NAME(Kids), kids);
        pdf_dict_put_int(ctx, node, PDF_NAME(Count), count);
        // The node needs an object number before the pages can name it as /Parent, hence a second
        // loop over them.
        ref = pdf_add_object(ctx, doc, node);
        for (int i = 0; i < count; ++i)
            pdf_dict_put(ctx, pages[i], PDF_NAME(Parent), ref);
        // The catalog is switched last, once the new node is complete.
        pdf_dict_put(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(Pages), ref);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, node);
        pdf_drop_obj(ctx, kids);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

} // namespace

// 0 marks a direct object or null, since no usable PDF object has number 0.
int number_of(fz_context* ctx, pdf_obj* obj) {
    return pdf_is_indirect(ctx, obj) ? pdf_to_num(ctx, obj) : 0;
}

// Gives the object number of the page `item` leads to: /Dest [12 0 R /Fit] gives 12. A page given
// as a plain integer, a missing destination or an action other than GoTo gives 0.
int destination_page(fz_context* ctx, pdf_document* doc, pdf_obj* item) {
    int page = 0;
    tolerant(ctx, [&] {
        pdf_obj* dest = pdf_dict_get(ctx, item, PDF_NAME(Dest));
        if (!dest) {
            pdf_obj* action = pdf_dict_get(ctx, item, PDF_NAME(A));
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
                dest = pdf_dict_get(ctx, action, PDF_NAME(D));
        }
        // A name or string is looked up in the document and may yield either the array itself or a
        // dictionary holding it under /D, so the two checks run in this order.
        if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest))
            dest = pdf_lookup_dest(ctx, doc, dest);
        if (pdf_is_dict(ctx, dest))
            dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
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
    // Written before `pages` is moved from; if this throws, the kept list still has its former
    // pages.
    guarded(ctx, [&] { write_flat_tree(ctx, pdf, pages.data(), int(pages.size())); });
    detail::page_objects(doc) = std::move(pages);
}

} // namespace engine::detail
