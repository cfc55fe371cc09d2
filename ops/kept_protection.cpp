#include "ops/kept_protection.h"

#include "engine/file_facts.h"
#include "engine/owner_protection.h"

namespace ops {

bool is_protected(const engine::Document& source) {
    return engine::is_encrypted(source);
}

engine::Secret random_owner_password() {
    return engine::Secret::random_hex(32);
}

engine::Encryption kept_encryption(const engine::Document& source, const engine::Secret& password) {
    if (std::optional<engine::Encryption> owner = engine::owner_protection(source, password)) {
        // Both passwords are known or kept: written with AES-256 like every page file, unless
        // the source's own AES-256 dictionary is kept.
        if (!owner->kept_keys)
            owner->method = engine::EncryptionMethod::Aes256;
        return std::move(*owner);
    }
    return engine::Encryption(password.copy(), random_owner_password(), engine::permission_flags(source));
}

engine::SaveOptions keeping_protection(const engine::Document& source, const engine::Secret& password,
                                       engine::SaveOptions base) {
    if (is_protected(source))
        base.encryption = kept_encryption(source, password);
    // For an unprotected source, encryption already set in `base` stays.
    return base;
}

} // namespace ops
