#pragma once
// Private to engine/: a new AES-256 protection (revision 6) made here, with a file key and salts
// from the system's random source, never from MuPDF's generator, whose state every initial vector
// it writes gives away.

#include "engine/save.h"

#include <array>

namespace engine::detail {

// The dictionary entries and the file key of a new protection. The key is wiped when it goes.
struct NewAes256Keys {
    NewAes256Keys() = default;
    NewAes256Keys(const NewAes256Keys&) = delete;
    NewAes256Keys& operator=(const NewAes256Keys&) = delete;
    ~NewAes256Keys();

    KeptKeys keys;
    int permissions = 0; // /P as written: the flags asked for, with the bits that must be set
    std::array<unsigned char, 32> file_key{};
};

// /U, /UE, /O, /OE and /Perms for `user` and `owner` (UTF-8, at most 127 bytes each) and the
// permission flags `permissions` (PDF_PERM_PRINT, …), under a new random file key.
// Throws engine::Error.
void make_aes256_keys(const Secret& user, const Secret& owner, int permissions, NewAes256Keys& made);

// The 32-byte hash a revision 6 file keeps of a password (`password_size` bytes) with an 8-byte
// salt and, for the owner password, the 48 bytes of /U.
void hardened_hash(const unsigned char* password, std::size_t password_size, const unsigned char* salt,
                   const unsigned char* user_hash, unsigned char (&out)[32]);

} // namespace engine::detail
