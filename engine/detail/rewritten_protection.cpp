#include "engine/detail/rewritten_protection.h"

#include "engine/detail/context.h"
#include "engine/owner_protection.h"

#include <cstring>

namespace engine::detail {

namespace {

// An owner password nobody knows: 32 hexadecimal digits from the system's random source, short
// enough for every method (RC4 reads at most 32 bytes of a password).
Secret random_owner_password() {
    return Secret::random_hex(16);
}

} // namespace

bool keeps_object_numbers(const SaveOptions& options) {
    // Level 1 only leaves unused objects out; from level 2 MuPDF renumbers what it keeps.
    return options.garbage < 2;
}

SaveOptions protection_for_save(pdf_document* pdf, const Secret& password, const SaveOptions& options) {
    if (!pdf->crypt || options.in_clear || options.encryption || keeps_object_numbers(options))
        return options;
    fz_context* ctx = context();
    int revision = 0;
    guarded(ctx, [&] { revision = pdf_crypt_revision(ctx, pdf->crypt); });
    // AES-256 encrypts every object under the file key alone, whatever its number: the file's own
    // encryption stays right through a renumbering save, and with it both of its passwords. Only
    // through our own sweep, though: MuPDF's compaction (levels 2 and 3) writes the objects
    // encrypted and leaves the trailer without its /Encrypt.
    if (revision >= 5) {
        SaveOptions kept = options;
        kept.garbage = 4;
        return kept;
    }
    SaveOptions anew = options;
    // Unlocked with the owner's password, the user's is read back from the file: both are
    // written again as they were.
    if (std::optional<Encryption> owner = owner_protection(pdf, password)) {
        anew.encryption = std::move(*owner);
        return anew;
    }
    const char* method = nullptr;
    int key_bits = 0;
    int permissions = 0;
    int rights = 0;
    guarded(ctx, [&] {
        method = pdf_crypt_method(ctx, pdf->crypt);
        key_bits = pdf_crypt_length(ctx, pdf->crypt);
        permissions = pdf_crypt_permissions(ctx, pdf->crypt);
        // 4 when the password that unlocked it is the owner's.
        rights = pdf_authenticate_password(ctx, pdf, password.utf8());
    });
    Encryption encryption;
    encryption.method = nearest_method(method, key_bits);
    encryption.permissions = permissions;
    // Unlocked with the user's password (or with none), the owner's is not known: a new one nobody
    // learns keeps the restrictions as they were. Where the user's cannot be read back from the
    // owner's, the owner's is the only one known and opens the new file.
    const bool owner = (rights & 4) != 0;
    encryption.user_password = password.copy();
    encryption.owner_password = owner ? password.copy() : random_owner_password();
    anew.encryption = std::move(encryption);
    return anew;
}

} // namespace engine::detail
