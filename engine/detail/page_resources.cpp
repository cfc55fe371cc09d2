/*
 * Gives a page a resources dictionary of its own, attaching a new one only when its entry is not
 * already a dictionary.
 */
#include "engine/detail/page_resources.h"

namespace engine::detail {

pdf_obj* own_page_resources(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
    pdf_obj* resources = pdf_dict_get(ctx, page, PDF_NAME(Resources));
    if (pdf_is_dict(ctx, resources))
        return resources;
    pdf_obj* inherited = resources ? nullptr : pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
    pdf_obj* own = pdf_is_dict(ctx, inherited) ? pdf_copy_dict(ctx, inherited) : pdf_new_dict(ctx, doc, 2);
    fz_try(ctx) {
        pdf_dict_put(ctx, page, PDF_NAME(Resources), own);
    }
    fz_always(ctx) {
        // The put took its own reference, so this one goes on success and failure alike.
        pdf_drop_obj(ctx, own);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return pdf_dict_get(ctx, page, PDF_NAME(Resources));
}

} // namespace engine::detail
