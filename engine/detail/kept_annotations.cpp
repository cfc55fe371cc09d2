#include "engine/detail/kept_annotations.h"

#include "engine/detail/destinations.h"

namespace engine::detail {

namespace {

// Fields nest a few levels in real forms; a deeper or looping chain of /Parent stops here.
constexpr int MAX_FIELD_LEVELS = 32;
// An annotation of the page being copied, between the two passes below.
constexpr unsigned char ON_THIS_PAGE = 8;

bool is_lost_link(fz_context* ctx, const ObjectCopier& copier, pdf_obj* annot) {
    if (!pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Link)))
        return false;
    pdf_obj* dest = nullptr;
    return destination_reach(ctx, copier, annot, &dest) == Reach::Lost;
}

// Whether a widget's /Parent can be a field: some writers name the page tree there, which the
// copy leaves out, so the field above would become null.
bool is_field_node(fz_context* ctx, pdf_obj* parent) {
    pdf_obj* type = pdf_dict_get(ctx, parent, PDF_NAME(Type));
    return !pdf_name_eq(ctx, type, PDF_NAME(Page)) && !pdf_name_eq(ctx, type, PDF_NAME(Pages)) &&
           !pdf_name_eq(ctx, type, PDF_NAME(Catalog));
}

// Marks the fields above widget `annot`, and pushes its top-level field onto `roots` unless a
// widget before it led to the same field already. `self` is the widget's own copy. A chain of
// /Parent that comes back on itself ends at the last field before the loop, which copy_form makes
// a top-level field.
void keep_field(fz_context* ctx, ObjectCopier& copier, pdf_obj* annot, pdf_obj* self, pdf_obj* roots) {
    int chain[MAX_FIELD_LEVELS + 1];
    int length = 0;
    chain[length++] = pdf_to_num(ctx, annot);
    pdf_obj* field = annot;
    while (length <= MAX_FIELD_LEVELS) {
        pdf_obj* parent = pdf_dict_get(ctx, field, PDF_NAME(Parent));
        if (!pdf_is_indirect(ctx, parent) || !pdf_is_dict(ctx, parent) || !is_field_node(ctx, parent))
            break;
        const int num = pdf_to_num(ctx, parent);
        bool loops = false;
        for (int i = 0; i < length; ++i)
            loops = loops || chain[i] == num;
        if (loops)
            break;
        if (copier.marks(num) & ObjectCopier::KEPT_FIELD)
            return; // reached a field an earlier widget marked: its top is listed already
        copier.mark(num, ObjectCopier::KEPT_FIELD);
        chain[length++] = num;
        field = parent;
    }
    if (field != annot) {
        pdf_array_push_drop(ctx, roots, copier.copy(field));
    } else if (pdf_dict_get(ctx, annot, PDF_NAME(T)) || pdf_dict_get(ctx, annot, PDF_NAME(FT))) {
        pdf_array_push(ctx, roots, self); // a widget that is its own field
    }
}

} // namespace

void copy_annotations(fz_context* ctx, ObjectCopier& copier, pdf_obj* page, pdf_obj* copy, pdf_obj* copy_ref,
                      pdf_obj* roots) {
    pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    const int n = pdf_array_len(ctx, annots);
    if (n == 0)
        return;
    pdf_document* dst = copier.target();
    pdf_obj* kept = pdf_dict_put_array(ctx, copy, PDF_NAME(Annots), n);

    // First every annotation kept gets its number, so that a popup and its parent, or a reply and
    // the note it answers, name each other's copies whichever comes first.
    for (int i = 0; i < n; ++i) {
        pdf_obj* annot = pdf_array_get(ctx, annots, i);
        if (!pdf_is_dict(ctx, annot) || is_lost_link(ctx, copier, annot))
            continue;
        const int num = pdf_to_num(ctx, annot);
        if (num > 0) {
            if (copier.marks(num) & ON_THIS_PAGE)
                continue; // listed twice: one copy
            copier.mark(num, ON_THIS_PAGE);
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Widget)))
                copier.mark(num, ObjectCopier::KEPT_WIDGET);
        }
        const int copy_num = pdf_create_object(ctx, dst);
        if (num > 0)
            copier.seed(num, copy_num);
        pdf_array_push_drop(ctx, kept, pdf_new_indirect(ctx, dst, copy_num, 0));
    }

    pdf_obj* body = nullptr;
    fz_var(body);
    for (int i = 0, next = 0; i < n; ++i) {
        pdf_obj* annot = pdf_array_get(ctx, annots, i);
        const int num = pdf_to_num(ctx, annot);
        if (num > 0 ? !(copier.marks(num) & ON_THIS_PAGE)
                    : !pdf_is_dict(ctx, annot) || is_lost_link(ctx, copier, annot))
            continue;
        pdf_obj* self = pdf_array_get(ctx, kept, next++);
        fz_try(ctx) {
            // Its fields are marked first: a field that is also a widget of a page left out would
            // otherwise be copied as null where this widget names it as its parent.
            if (num > 0 && (copier.marks(num) & ObjectCopier::KEPT_WIDGET))
                keep_field(ctx, copier, annot, self, roots);
            // The dictionary itself, not the reference: the reference is seeded to `self`.
            body = copier.copy(pdf_resolve_indirect(ctx, annot));
            // A reference of its own: MuPDF's count of a shared one stops at 32,767, and a page
            // with more annotations would never free it.
            pdf_dict_put_drop(ctx, body, PDF_NAME(P),
                              pdf_new_indirect(ctx, dst, pdf_to_num(ctx, copy_ref), 0));
            pdf_obj* dest = nullptr;
            if (destination_reach(ctx, copier, annot, &dest) == Reach::Kept)
                repoint(ctx, copier, body, dest);
            pdf_update_object(ctx, dst, pdf_to_num(ctx, self), body);
        }
        fz_always(ctx) {
            pdf_drop_obj(ctx, body);
            body = nullptr;
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
        if (num > 0)
            copier.clear_mark(num, ON_THIS_PAGE);
    }
    if (pdf_array_len(ctx, kept) == 0)
        pdf_dict_del(ctx, copy, PDF_NAME(Annots));
}

} // namespace engine::detail
