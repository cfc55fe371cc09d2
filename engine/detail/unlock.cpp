/*
 * Asks MuPDF whether a password is needed before trying one, so an unprotected document never has
 * its password argument read.
 */
#include "engine/detail/unlock.h"

#include "engine/error.h"

namespace engine::detail {

void unlock_or_throw(fz_context* ctx, pdf_document* doc, const Secret& password) {
    int needs = 0;
    guarded(ctx, [&] { needs = pdf_needs_password(ctx, doc); });
    if (!needs)
        return;
    int unlocked = 0;
    // Zero means refused; any nonzero result counts as unlocked.
    guarded(ctx, [&] { unlocked = pdf_authenticate_password(ctx, doc, password.utf8()); });
    if (!unlocked)
        throw PasswordRequired("il PDF è protetto da una password di apertura");
}

} // namespace engine::detail
