#include "engine/rewritten_protection.h"

#include "engine/context.h"

#include <cstring>

namespace engine::detail {

namespace {

// The method MuPDF can write that is nearest the document's own: the same cipher and key length.
EncryptionMethod nearest_method(const char* method, int key_bits) {
    if (method && std::strcmp(method, "RC4") == 0)
        return key_bits <= 40 ? EncryptionMethod::Rc4_40 : EncryptionMethod::Rc4_128;
    if (method && std::strcmp(method, "AES") == 0)
        return key_bits <= 128 ? EncryptionMethod::Aes128 : EncryptionMethod::Aes256;
    // An identity or unknown crypt filter: the strongest protection MuPDF writes.
    return EncryptionMethod::Aes256;
}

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
    if (!pdf->crypt || options.encryption || keeps_object_numbers(options))
        return options;
    fz_context* ctx = context();
    const char* method = nullptr;
    int key_bits = 0;
    int permissions = 0;
    int rights = 0;
    guarded(ctx, [&] {
        method = pdf_crypt_method(ctx, pdf->crypt);
        key_bits = pdf_crypt_length(ctx, pdf->crypt);
        permissions = pdf_crypt_permissions(ctx, pdf->crypt);
        // Which of the two passwords unlocked it: 2 the user's, 4 the owner's, both when they are
        // one. Asking again with the password that unlocked it changes nothing.
        rights = pdf_authenticate_password(ctx, pdf, password.utf8());
    });
    const bool owner = (rights & 4) != 0;
    SaveOptions anew = options;
    Encryption encryption;
    encryption.method = nearest_method(method, key_bits);
    encryption.permissions = permissions;
    encryption.user_password = password.copy();
    // Unlocked with the owner's password alone, that is the only password known here, so it opens
    // the new file and lifts its restrictions: the user's, never learnt, cannot be written again.
    // Unlocked with the user's (or with none), the owner's is not known and a new one nobody
    // learns keeps the restrictions as they were.
    encryption.owner_password = owner ? password.copy() : random_owner_password();
    anew.encryption = std::move(encryption);
    return anew;
}

} // namespace engine::detail
