#include "engine/detail/objects_in_clear.h"

#include "engine/detail/context.h"
#include "engine/work_progress.h"

namespace engine::detail {

namespace {

// Plain C calls only: object `num` loaded, and its stream's stored bytes moved into memory.
void hold_in_clear(fz_context* ctx, pdf_document* pdf, int num) {
    pdf_obj* object = nullptr;
    pdf_obj* reference = nullptr;
    fz_buffer* stored = nullptr;
    fz_var(object);
    fz_var(reference);
    fz_var(stored);
    fz_try(ctx) {
        object = pdf_load_object(ctx, pdf, num);
        // A cross-reference stream is never encrypted, and no write copies an old one.
        if (pdf_obj_num_is_stream(ctx, pdf, num) &&
            !pdf_name_eq(ctx, pdf_dict_get(ctx, object, PDF_NAME(Type)), PDF_NAME(XRef))) {
            stored = pdf_load_raw_stream_number(ctx, pdf, num);
            reference = pdf_new_indirect(ctx, pdf, num, 0);
            pdf_update_stream(ctx, pdf, reference, stored, 1);
        }
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, stored);
        pdf_drop_obj(ctx, reference);
        pdf_drop_obj(ctx, object);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

} // namespace

void hold_objects_in_clear(fz_context* ctx, pdf_document* pdf) {
    int count = 0;
    guarded(ctx, [&] {
        pdf_ensure_solid_xref(ctx, pdf, pdf_xref_len(ctx, pdf));
        count = pdf_xref_len(ctx, pdf);
    });
    for (int num = 1; num < count; ++num) {
        // Every stream of a large file is read here: a cancelled work stops between them.
        if (num % 1000 == 0)
            WorkScope::current().check();
        bool used = false;
        guarded(ctx, [&] {
            pdf_xref_entry* entry = pdf_get_xref_entry_no_null(ctx, pdf, num);
            // A stream already in memory (a new document's, an edited one) is read from there.
            used = (entry->type == 'n' || entry->type == 'o') && !entry->stm_buf;
        });
        if (used)
            guarded(ctx, [&] { hold_in_clear(ctx, pdf, num); });
    }
}

} // namespace engine::detail
