#include "engine/decode_parms.h"

namespace engine::detail {

void pad_decode_parms(fz_context* ctx, pdf_document* pdf) {
    int length = 0;
    guarded(ctx, [&] { length = pdf_xref_len(ctx, pdf); });
    for (int num = 1; num < length; ++num) {
        pdf_obj* obj = nullptr;
        fz_var(obj);
        fz_try(ctx) {
            obj = pdf_load_object(ctx, pdf, num);
            pdf_obj* filters = pdf_dict_get(ctx, obj, PDF_NAME(Filter));
            pdf_obj* parms = pdf_dict_get(ctx, obj, PDF_NAME(DecodeParms));
            if (pdf_obj_num_is_stream(ctx, pdf, num) && pdf_is_array(ctx, filters) &&
                pdf_is_array(ctx, parms))
                while (pdf_array_len(ctx, parms) < pdf_array_len(ctx, filters))
                    pdf_array_push(ctx, parms, PDF_NULL);
        }
        fz_always(ctx) {
            pdf_drop_obj(ctx, obj);
        }
        fz_catch(ctx) {
            // An object that cannot be read is the writer's to skip or refuse, as without this pass.
        }
    }
}

} // namespace engine::detail
