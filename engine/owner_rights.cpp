#include "engine/owner_rights.h"

#include "engine/detail/context.h"
#include "engine/detail/document_access.h"

namespace engine {

const std::vector<PermissionName>& permission_names() {
    static const std::vector<PermissionName> names = {
        {"print", "Stampa", PDF_PERM_PRINT | PDF_PERM_PRINT_HQ},
        {"modify", "Modifica del documento", PDF_PERM_MODIFY},
        {"copy", "Copia di testo e immagini", PDF_PERM_COPY},
        {"annotate", "Annotazioni", PDF_PERM_ANNOTATE},
        {"forms", "Compilazione dei moduli", PDF_PERM_FORM},
        {"assemble", "Inserimento, rotazione ed eliminazione di pagine", PDF_PERM_ASSEMBLE}};
    return names;
}

bool may_change_protection(const Document& doc) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    if (!pdf->crypt)
        return true;
    const Secret& password = detail::unlocking_password(doc);
    int rights = 0;
    int permissions = 0;
    detail::guarded(ctx, [&] {
        // 4 when the password that unlocked it is the owner's.
        rights = pdf_authenticate_password(ctx, pdf, password.utf8());
        permissions = pdf_crypt_permissions(ctx, pdf->crypt);
    });
    return (rights & 4) != 0 || (permissions & PDF_PERM_MODIFY) != 0;
}

} // namespace engine
