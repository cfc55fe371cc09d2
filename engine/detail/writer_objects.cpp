#include "engine/detail/writer_objects.h"

namespace engine::detail {

void ready_for_writer(fz_context* ctx, pdf_document* pdf, bool pad_decode_parms, bool drop_unreadable) {
    int length = 0;
    guarded(ctx, [&] { length = pdf_xref_len(ctx, pdf); });
    // Loading a damaged object may make MuPDF rebuild the table (once), and forget what it had
    // loaded: the pass then starts again on the new table.
    const int repairs = pdf->repair_attempted;
    bool restarted = false;
    for (int num = 1; num < length; ++num) {
        if (!restarted && pdf->repair_attempted != repairs) {
            restarted = true;
            num = 1;
            guarded(ctx, [&] { length = pdf_xref_len(ctx, pdf); });
        }
        pdf_obj* obj = nullptr;
        bool unreadable = false;
        bool failed = false;
        fz_var(obj);
        fz_try(ctx) {
            obj = pdf_load_object(ctx, pdf, num);
            pdf_obj* filters = pdf_dict_get(ctx, obj, PDF_NAME(Filter));
            pdf_obj* parms = pdf_dict_get(ctx, obj, PDF_NAME(DecodeParms));
            if (pad_decode_parms && pdf_obj_num_is_stream(ctx, pdf, num) && pdf_is_array(ctx, filters) &&
                pdf_is_array(ctx, parms))
                while (pdf_array_len(ctx, parms) < pdf_array_len(ctx, filters))
                    pdf_array_push(ctx, parms, PDF_NULL);
        }
        fz_always(ctx) {
            pdf_drop_obj(ctx, obj);
        }
        fz_catch(ctx) {
            const int code = fz_caught(ctx);
            unreadable = code == FZ_ERROR_SYNTAX || code == FZ_ERROR_GENERIC;
            failed = !unreadable;
        }
        if (failed)
            throw_caught(ctx);
        // A reader takes an object it cannot parse for null; the writer would refuse the file.
        if (unreadable && drop_unreadable)
            guarded(ctx, [&] { pdf_delete_object(ctx, pdf, num); });
    }
}

} // namespace engine::detail
