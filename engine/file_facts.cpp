/*
 * Reads single facts about an open file from its MuPDF document, running the calls that need a
 * context through detail::guarded.
 */
#include "engine/file_facts.h"

#include "engine/detail/context.h"
#include "engine/detail/document_access.h"

namespace engine {

bool is_encrypted(const Document& doc) {
    return detail::pdf_of(doc)->crypt != nullptr;
}

int permission_flags(const Document& doc) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    // With all bits set, a test for a permission flag succeeds when there is no crypt to ask.
    int flags = ~0;
    if (pdf->crypt)
        detail::guarded(ctx, [&] { flags = pdf_crypt_permissions(ctx, pdf->crypt); });
    return flags;
}

bool was_repaired(const Document& doc) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    int repaired = 0;
    detail::guarded(ctx, [&] { repaired = pdf_was_repaired(ctx, pdf); });
    return repaired != 0;
}

} // namespace engine
