/*
 * Asks MuPDF whether the document needs a password and, only then, tries the given one.
 */
#include "engine/unlock.h"

#include "engine/error.h"

namespace engine::detail {

void unlock_or_throw(fz_context* ctx, pdf_document* doc, const QString& password) {
    int needs = 0;
    guarded(ctx, [&] { needs = pdf_needs_password(ctx, doc); });
    if (!needs)
        return;
    QByteArray secret = password.toUtf8();
    int unlocked = 0;
    try {
        guarded(ctx, [&] { unlocked = pdf_authenticate_password(ctx, doc, secret.constData()); });
    } catch (...) {
        // An exception from guarded() skips the wipe below, so the copy is cleared here before
        // rethrowing.
        secret.fill('\0');
        throw;
    }
    secret.fill('\0');
    if (!unlocked)
        throw PasswordRequired("il PDF è protetto da una password di apertura");
}

} // namespace engine::detail
