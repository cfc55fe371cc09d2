#include "engine/detail/page_form.h"

namespace engine::detail {

pdf_obj* page_form(fz_context* ctx, pdf_document* doc, pdf_obj* page, fz_rect box) {
    fz_buffer* joined = nullptr;
    fz_buffer* part = nullptr;
    pdf_obj* resources = nullptr;
    pdf_obj* form = nullptr;
    fz_var(joined);
    fz_var(part);
    fz_var(resources);
    fz_var(form);
    fz_try(ctx) {
        joined = fz_new_buffer(ctx, 1024);
        pdf_obj* drawn = pdf_dict_get(ctx, page, PDF_NAME(Contents));
        const int n = pdf_is_array(ctx, drawn) ? pdf_array_len(ctx, drawn) : 1;
        for (int i = 0; i < n; ++i) {
            pdf_obj* stream = pdf_is_array(ctx, drawn) ? pdf_array_get(ctx, drawn, i) : drawn;
            if (!pdf_is_stream(ctx, stream))
                continue;
            part = pdf_load_stream(ctx, stream);
            fz_append_buffer(ctx, joined, part);
            // Streams of one page join as if they were one; a token may not run across the seam.
            fz_append_byte(ctx, joined, '\n');
            fz_drop_buffer(ctx, part);
            part = nullptr;
        }
        pdf_obj* inherited = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
        if (!inherited)
            resources = pdf_new_dict(ctx, doc, 0);
        else if (pdf_is_indirect(ctx, inherited))
            resources = pdf_keep_obj(ctx, inherited);
        else // a direct dictionary belongs to one container; the form gets its own copy
            resources = pdf_deep_copy_obj(ctx, inherited);
        form = pdf_new_xobject(ctx, doc, box, fz_identity, resources, joined);
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, joined);
        fz_drop_buffer(ctx, part);
        pdf_drop_obj(ctx, resources);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return form;
}

} // namespace engine::detail
