/*
 * Looks the encryption's name up in MuPDF's metadata.
 */
#include "engine/encryption_name.h"

#include "engine/detail/context.h"
#include "engine/detail/document_access.h"

namespace engine {

QString encryption_name(const Document& doc) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    if (!pdf->crypt)
        return {};
    char name[128] = {};
    int found = -1;
    detail::guarded(ctx, [&] {
        found = fz_lookup_metadata(ctx, &pdf->super, FZ_META_ENCRYPTION, name, int(sizeof name));
    });
    // An encrypted file whose lookup yields no name still gets a non-empty answer, since empty
    // means not encrypted.
    return found > 0 ? QString::fromUtf8(name) : QStringLiteral("sì");
}

} // namespace engine
