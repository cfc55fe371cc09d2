#pragma once
// Files made of a protected document's pages stay protected.

#include "engine/save.h"

#include <QString>

namespace engine {
class Document;
}

namespace ops {

// True when `source` is encrypted, with or without an opening password.
bool is_protected(const engine::Document& source);

// The protection for a new file made of pages of `source`, which is protected and was unlocked
// with `password` (empty when it opens without one): AES-256 under the same opening password and
// the source's own permissions, with a new random owner password, so that whoever may only open
// the source cannot lift its restrictions in the copy. When `password` is the source's owner
// password, the copy keeps both of the source's passwords (engine/owner_protection.h), and this
// program opens it with `password` (engine::Encryption::known_password).
engine::Encryption kept_encryption(const engine::Document& source, const engine::Secret& password);

// `base` with kept_encryption(source, password) when `source` is protected; otherwise `base` as
// it is.
engine::SaveOptions keeping_protection(const engine::Document& source, const engine::Secret& password,
                                       engine::SaveOptions base = {});

// A password nobody knows: 32 bytes from the system's cryptographic source, as hex digits.
engine::Secret random_owner_password();

} // namespace ops
