/*
 * Works out which source page a link or outline item leads to, and makes its copy lead to that
 * page's copy. destination_page unwinds the destination into a page object number, and
 * destination_reach checks that number against the pages the copier has mapped. repoint comes
 * last, for Reach::Kept only, because it needs the explicit destination those two hand back.
 */
#include "engine/detail/destinations.h"

namespace engine::detail {

// A named destination may name a dictionary whose /D names another: a few hops at most, so a
// name that names itself ends.
constexpr int MAX_HOPS = 8;

pdf_obj* explicit_destination(fz_context* ctx, pdf_document* src, pdf_obj* dest) {
    // A name for a dictionary whose /D is an array takes three rounds: lookup, /D, return.
    for (int hop = 0; hop < MAX_HOPS && dest; ++hop) {
        if (pdf_is_array(ctx, dest))
            return dest;
        if (pdf_is_dict(ctx, dest))
            dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
        else if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest))
            dest = pdf_lookup_dest(ctx, src, dest);
        else
            return nullptr;
    }
    return nullptr;
}

int destination_page(fz_context* ctx, pdf_document* src, pdf_obj* item, pdf_obj** explicit_dest) {
    *explicit_dest = nullptr;
    pdf_obj* dest = pdf_dict_get(ctx, item, PDF_NAME(Dest));
    if (!dest) {
        pdf_obj* action = pdf_dict_get(ctx, item, PDF_NAME(A));
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
            return 0;
        dest = pdf_dict_get(ctx, action, PDF_NAME(D));
    }
    pdf_obj* found = explicit_destination(ctx, src, dest);
    if (!found)
        return -1;
    pdf_obj* page = pdf_array_get(ctx, found, 0);
    // A page number rather than a page: what other files' links hold; kept as written.
    if (pdf_is_int(ctx, page))
        return 0;
    // The page has to be a reference, since its object number is what the copier is asked about.
    if (!pdf_is_indirect(ctx, page) || pdf_to_num(ctx, page) <= 0 ||
        !pdf_name_eq(ctx, pdf_dict_get(ctx, page, PDF_NAME(Type)), PDF_NAME(Page)))
        return -1;
    *explicit_dest = found;
    return pdf_to_num(ctx, page);
}

Reach destination_reach(fz_context* ctx, const ObjectCopier& copier, pdf_obj* item, pdf_obj** explicit_dest) {
    const int page = destination_page(ctx, copier.source(), item, explicit_dest);
    if (page == 0)
        return Reach::Elsewhere;
    if (page > 0 && copier.mapped(page) > 0)
        return Reach::Kept;
    *explicit_dest = nullptr;
    return Reach::Lost;
}

void repoint(fz_context* ctx, ObjectCopier& copier, pdf_obj* copy, pdf_obj* explicit_dest) {
    // /A goes first because PDF does not allow an item to carry both /A and /Dest.
    pdf_dict_del(ctx, copy, PDF_NAME(A));
    pdf_dict_put_drop(ctx, copy, PDF_NAME(Dest), copier.copy(explicit_dest));
}

} // namespace engine::detail
