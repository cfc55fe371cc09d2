#include "engine/detail/repair_first.h"

#include "engine/work_progress.h"

namespace engine::detail {

namespace {

thread_local bool loading_on = true;

// Plain C calls only: the object is cached in its entry of the table, where the document keeps
// it; nothing here holds a reference of its own.
void cache_object(fz_context* ctx, pdf_document* doc, int num) {
    fz_try(ctx) {
        // Entries the file lacks or marks free hold nothing to read: skipped without the cost of
        // a failure each, which a table claiming millions of objects would multiply.
        pdf_xref_entry* entry = pdf_get_xref_entry(ctx, doc, num);
        if (entry && !entry->obj && (entry->type == 'n' || entry->type == 'o'))
            pdf_cache_object(ctx, doc, num);
    }
    fz_catch(ctx) {}
}

} // namespace

bool load_every_object(fz_context* ctx, pdf_document* doc) {
    if (!loading_on)
        return false;
    const int repairs_before = doc->repair_attempted;
    // A long document holds hundreds of thousands of objects: "Annulla" stops the loading
    // every thousand of them.
    const WorkProgress& work = WorkScope::current();
    // The table's length is read at each step: a repair can make it longer or shorter.
    for (int num = 1; num < pdf_xref_len(ctx, doc); ++num) {
        if (num % 1024 == 0)
            work.check();
        cache_object(ctx, doc, num);
    }
    return doc->repair_attempted != repairs_before;
}

bool loading_every_object() {
    return loading_on;
}

bool set_loading_every_object(bool on) {
    const bool before = loading_on;
    loading_on = on;
    return before;
}

} // namespace engine::detail

void engine::testing::set_load_every_object(bool on) {
    engine::detail::loading_on = on;
}
