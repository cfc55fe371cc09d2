#include "engine/owner_protection.h"

#include "engine/detail/context.h"
#include "engine/detail/document_access.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace engine {

namespace detail {

namespace {

// The 32 bytes every RC4 and AES-128 password is padded with before it is hashed.
constexpr std::array<unsigned char, 32> PADDING = {
    0x28, 0xbf, 0x4e, 0x5e, 0x4e, 0x75, 0x8a, 0x41, 0x64, 0x00, 0x4e, 0x56, 0xff, 0xfa, 0x01, 0x08,
    0x2e, 0x2e, 0x00, 0xb6, 0xd0, 0x68, 0x3e, 0x80, 0x2f, 0x0c, 0xa9, 0xfe, 0x64, 0x53, 0x69, 0x7a};

// A fixed buffer of key material, overwritten when it goes.
template <std::size_t N> struct WipedBytes {
    unsigned char bytes[N] = {};
    ~WipedBytes() { wipe_memory(bytes, N); }
};

// `utf8` in PDFDocEncoding, as MuPDF hashes an RC4 or AES-128 password (a character the encoding
// lacks is left out, as MuPDF leaves it out), at most the 32 bytes the hash reads.
std::size_t doc_encoded(const char* utf8, unsigned char (&out)[32]) {
    std::size_t n = 0;
    while (*utf8 && n < sizeof out) {
        int rune = 0;
        utf8 += fz_chartorune(&rune, utf8);
        for (int k = 0; k < 256; ++k)
            if (fz_unicode_from_pdf_doc_encoding[k] == rune) {
                out[n++] = static_cast<unsigned char>(k);
                break;
            }
    }
    return n;
}

// Decrypts /O with the key made from the owner password (revisions 2 to 4) into the padded user
// password, and takes the padding off: the length of the user password in `user`.
std::size_t padded_user_password(const unsigned char* o, int revision, int key_bits, const Secret& owner,
                                 unsigned char (&user)[32]) {
    const int n = std::clamp(key_bits / 8, 0, 16);
    WipedBytes<32> padded;
    const std::size_t length = doc_encoded(owner.utf8(), padded.bytes);
    std::memcpy(padded.bytes + length, PADDING.data(), 32 - length);
    WipedBytes<16> key;
    fz_md5 md5;
    fz_md5_init(&md5);
    fz_md5_update(&md5, padded.bytes, 32);
    fz_md5_final(&md5, key.bytes);
    if (revision >= 3)
        for (int i = 0; i < 50; ++i) {
            fz_md5_init(&md5);
            fz_md5_update(&md5, key.bytes, size_t(n));
            fz_md5_final(&md5, key.bytes);
        }
    wipe_memory(&md5, sizeof md5);
    std::memcpy(user, o, 32);
    fz_arc4 arc4;
    if (revision == 2) {
        fz_arc4_init(&arc4, key.bytes, size_t(n));
        fz_arc4_encrypt(&arc4, user, user, 32);
    } else {
        WipedBytes<16> turned;
        for (int x = 19; x >= 0; --x) {
            for (int i = 0; i < n; ++i)
                turned.bytes[i] = static_cast<unsigned char>(key.bytes[i] ^ x);
            fz_arc4_init(&arc4, turned.bytes, size_t(n));
            fz_arc4_encrypt(&arc4, user, user, 32);
        }
    }
    wipe_memory(&arc4, sizeof arc4);
    // The password is what comes before the start of the padding.
    for (std::size_t kept = 0; kept <= 32; ++kept)
        if (std::memcmp(user + kept, PADDING.data(), 32 - kept) == 0)
            return kept;
    return 32;
}

// The user password of an RC4 or AES-128 document unlocked with `owner`, as the UTF-8 text MuPDF
// turns back into the same bytes; nothing when a byte has no character to stand for it.
std::optional<Secret> recovered_user_password(fz_context* ctx, pdf_document* pdf, const Secret& owner) {
    int revision = 0;
    int key_bits = 0;
    const unsigned char* o = nullptr;
    guarded(ctx, [&] {
        revision = pdf_crypt_revision(ctx, pdf->crypt);
        key_bits = pdf_crypt_length(ctx, pdf->crypt);
        o = pdf_crypt_owner_password(ctx, pdf->crypt);
    });
    if (!o)
        return std::nullopt;
    WipedBytes<32> user;
    const std::size_t length = padded_user_password(o, revision, key_bits, owner, user.bytes);
    // At most 32 characters of at most 3 bytes each, and the closing zero.
    WipedBytes<32 * 3 + 1> utf8;
    std::size_t written = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const int rune = fz_unicode_from_pdf_doc_encoding[user.bytes[i]];
        if (rune == 0)
            return std::nullopt;
        written += size_t(fz_runetochar(reinterpret_cast<char*>(utf8.bytes + written), rune));
    }
    Secret recovered(reinterpret_cast<const char*>(utf8.bytes));
    // The password read back must open the document as its user password; asking again with the
    // owner's then leaves the document as it was unlocked.
    int rights = 0;
    guarded(ctx, [&] {
        rights = pdf_authenticate_password(ctx, pdf, recovered.utf8());
        pdf_authenticate_password(ctx, pdf, owner.utf8());
    });
    if ((rights & 2) == 0)
        return std::nullopt;
    return recovered;
}

QByteArray crypt_bytes(const unsigned char* bytes, int size) {
    return bytes ? QByteArray(reinterpret_cast<const char*>(bytes), size) : QByteArray();
}

} // namespace

EncryptionMethod nearest_method(const char* method, int key_bits) {
    if (method && std::strcmp(method, "RC4") == 0)
        return key_bits <= 40 ? EncryptionMethod::Rc4_40 : EncryptionMethod::Rc4_128;
    if (method && std::strcmp(method, "AES") == 0)
        return key_bits <= 128 ? EncryptionMethod::Aes128 : EncryptionMethod::Aes256;
    // An identity or unknown crypt filter: the strongest protection MuPDF writes.
    return EncryptionMethod::Aes256;
}

std::optional<Encryption> owner_protection(pdf_document* pdf, const Secret& password) {
    if (!pdf->crypt)
        return std::nullopt;
    fz_context* ctx = context();
    int rights = 0;
    int revision = 0;
    int key_bits = 0;
    int permissions = 0;
    const char* method = nullptr;
    guarded(ctx, [&] {
        // Asking again with the password that unlocked the document changes nothing: 4 says it
        // is the owner's.
        rights = pdf_authenticate_password(ctx, pdf, password.utf8());
        revision = pdf_crypt_revision(ctx, pdf->crypt);
        key_bits = pdf_crypt_length(ctx, pdf->crypt);
        permissions = pdf_crypt_permissions(ctx, pdf->crypt);
        method = pdf_crypt_method(ctx, pdf->crypt);
    });
    if ((rights & 4) == 0)
        return std::nullopt;
    Encryption encryption;
    encryption.owner_password = password.copy();
    encryption.permissions = permissions;
    encryption.opened_by_owner = true;
    if (revision >= 5) {
        KeptKeys keys;
        keys.revision = revision;
        guarded(ctx, [&] {
            keys.encrypt_metadata = pdf_crypt_encrypt_metadata(ctx, pdf->crypt) != 0;
            keys.owner_hash = crypt_bytes(pdf_crypt_owner_password(ctx, pdf->crypt), 48);
            keys.user_hash = crypt_bytes(pdf_crypt_user_password(ctx, pdf->crypt), 48);
            keys.owner_key = crypt_bytes(pdf_crypt_owner_encryption(ctx, pdf->crypt), 32);
            keys.user_key = crypt_bytes(pdf_crypt_user_encryption(ctx, pdf->crypt), 32);
            // MuPDF checks a file's /Perms against nothing and keeps none of it: it is read from
            // the dictionary itself.
            pdf_obj* perms = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Encrypt/Perms");
            if (pdf_is_string(ctx, perms) && pdf_to_str_len(ctx, perms) == 16)
                keys.permissions_check = QByteArray(pdf_to_str_buf(ctx, perms), 16);
        });
        // Without it readers that check the permissions reject the file; the passwords known
        // then decide as for the other methods.
        if (keys.permissions_check.isEmpty())
            return std::nullopt;
        encryption.method = EncryptionMethod::Aes256;
        encryption.kept_keys = std::move(keys);
        return encryption;
    }
    if (revision < 2)
        return std::nullopt;
    std::optional<Secret> user = recovered_user_password(ctx, pdf, password);
    if (!user)
        return std::nullopt;
    encryption.user_password = std::move(*user);
    encryption.method = nearest_method(method, key_bits);
    return encryption;
}

} // namespace detail

std::optional<Encryption> owner_protection(const Document& doc, const Secret& password) {
    return detail::owner_protection(detail::pdf_of(doc), password);
}

} // namespace engine
