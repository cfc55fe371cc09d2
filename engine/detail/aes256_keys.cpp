/*
 * Makes the key material of a PDF encrypted with AES-256 at revision 6. The random file key is
 * drawn first, then encrypted twice, under a key hashed from the user password and under one
 * hashed from the owner password, so either password recovers it. The user entries come first
 * because the owner hashes take the finished 48-byte user hash as input. Intermediate secrets live
 * in buffers that wipe themselves on every way out, exceptions included; failures are thrown as
 * Error.
 */
#include "engine/detail/aes256_keys.h"

#include "engine/error.h"
#include "engine/system_random.h"

#include <mupdf/fitz.h>

#include <cstring>

namespace engine::detail {

namespace {

// Also sizes the K1 and E buffers of hardened_hash, which does not check the length again: a
// password must have passed through bytes_of first.
constexpr std::size_t MAX_PASSWORD = 127;

// A fixed buffer of key material, overwritten when it goes.
template <std::size_t N> struct WipedBytes {
    unsigned char bytes[N] = {};
    WipedBytes() = default;
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;
    ~WipedBytes() { wipe_memory(bytes, N); }
};

// The same for a cipher or hash state, which holds traces of its key or input. It starts
// uninitialised, so the matching init or setkey call must come before any other use.
template <typename State> struct WipedState {
    State state;
    WipedState() = default;
    WipedState(const WipedState&) = delete;
    WipedState& operator=(const WipedState&) = delete;
    ~WipedState() { wipe_memory(&state, sizeof state); }
};

// 32 bytes encrypted under a 256-bit key with a zero initial vector, as /UE, /OE and /Perms are.
void wrap(const unsigned char* key, const unsigned char* in, std::size_t size, unsigned char* out) {
    WipedState<fz_aes> aes;
    // Fresh for each call, since the CBC call overwrites it as it goes. No padding is added, so
    // `size` must be a multiple of 16.
    unsigned char iv[16] = {};
    if (fz_aes_setkey_enc(&aes.state, key, 256) != 0)
        throw Error("impossibile preparare la cifratura AES-256");
    fz_aes_crypt_cbc(&aes.state, FZ_AES_ENCRYPT, size, iv, in, out);
}

// The pointer is borrowed from `password` and lasts no longer than it does.
const unsigned char* bytes_of(const Secret& password) {
    if (password.size() > MAX_PASSWORD)
        throw Error("la password è troppo lunga: al massimo 127 byte");
    return reinterpret_cast<const unsigned char*>(password.utf8());
}

} // namespace

NewAes256Keys::~NewAes256Keys() {
    wipe_memory(file_key.data(), file_key.size());
}

void hardened_hash(const unsigned char* password, std::size_t password_size, const unsigned char* salt,
                   const unsigned char* user_hash, unsigned char (&out)[32]) {
    // 32 bytes of hash and the two 8-byte salts, as make_aes256_keys lays out `u`.
    const std::size_t extra = user_hash ? 48 : 0;
    // K, up to the 64 bytes of SHA-512.
    WipedBytes<64> k;
    std::size_t k_size = 32;
    {
        WipedState<fz_sha256> sha;
        fz_sha256_init(&sha.state);
        fz_sha256_update(&sha.state, password, password_size);
        fz_sha256_update(&sha.state, salt, 8);
        if (user_hash)
            fz_sha256_update(&sha.state, user_hash, 48);
        fz_sha256_final(&sha.state, k.bytes);
    }
    // K1 is 64 copies of password, K and the user hash; E is K1 encrypted.
    static constexpr std::size_t MAX_K1 = 64 * (MAX_PASSWORD + 64 + 48);
    WipedBytes<MAX_K1> k1;
    WipedBytes<MAX_K1> e;
    WipedBytes<16> iv;
    WipedState<fz_aes> aes;
    unsigned last = 0;
    // At least 64 rounds, then on until the count reaches the last byte of E plus 32. After 64
    // rounds a last byte of 32 stops the loop (64 < 64 fails), while 40 lets it go on (64 < 72). A
    // byte is at most 255, so 287 rounds is the ceiling.
    for (unsigned round = 0; round < 64 || round < last + 32; ++round) {
        const std::size_t one = password_size + k_size + extra;
        for (std::size_t copy = 0; copy < 64; ++copy) {
            unsigned char* at = k1.bytes + copy * one;
            std::memcpy(at, password, password_size);
            std::memcpy(at + password_size, k.bytes, k_size);
            if (user_hash)
                std::memcpy(at + password_size + k_size, user_hash, 48);
        }
        // The 64 copies make this a multiple of the 16-byte block whatever the password's length:
        // an empty password with a 32-byte K and no user hash gives 2048.
        const std::size_t size = 64 * one;
        if (fz_aes_setkey_enc(&aes.state, k.bytes, 128) != 0)
            throw Error("impossibile preparare la cifratura AES-128");
        // K's first half is the key and its next 16 bytes the vector, copied anew each round
        // because encrypting changes it. K never has fewer than 32 bytes.
        std::memcpy(iv.bytes, k.bytes + 16, 16);
        fz_aes_crypt_cbc(&aes.state, FZ_AES_ENCRYPT, size, iv.bytes, k1.bytes, e.bytes);
        // The first 16 bytes of E as a number modulo 3 pick the next hash; 256 is 1 modulo 3, so
        // that is the sum of the bytes modulo 3.
        unsigned sum = 0;
        for (int i = 0; i < 16; ++i)
            sum += e.bytes[i];
        switch (sum % 3) {
        case 0: {
            WipedState<fz_sha256> sha;
            fz_sha256_init(&sha.state);
            fz_sha256_update(&sha.state, e.bytes, size);
            fz_sha256_final(&sha.state, k.bytes);
            k_size = 32;
            break;
        }
        case 1: {
            WipedState<fz_sha384> sha;
            fz_sha384_init(&sha.state);
            fz_sha384_update(&sha.state, e.bytes, size);
            fz_sha384_final(&sha.state, k.bytes);
            k_size = 48;
            break;
        }
        default: {
            WipedState<fz_sha512> sha;
            fz_sha512_init(&sha.state);
            fz_sha512_update(&sha.state, e.bytes, size);
            fz_sha512_final(&sha.state, k.bytes);
            k_size = 64;
            break;
        }
        }
        last = e.bytes[size - 1];
    }
    // K may end at 48 or 64 bytes; the result is its first 32.
    std::memcpy(out, k.bytes, 32);
}

// Both passwords are checked before `made` is touched. A later throw can leave the file key set
// without the rest, so `made` is usable only after a normal return.
void make_aes256_keys(const Secret& user, const Secret& owner, int permissions, NewAes256Keys& made) {
    const unsigned char* user_bytes = bytes_of(user);
    const unsigned char* owner_bytes = bytes_of(owner);
    // The file key, then the validation and key salts of the user's and of the owner's hash, then
    // the four free bytes of /Perms.
    WipedBytes<32 + 4 * 8 + 4> drawn;
    system_random(drawn.bytes, sizeof drawn.bytes);
    std::memcpy(made.file_key.data(), drawn.bytes, 32);
    // Each group of 16 is a validation salt followed by a key salt.
    const unsigned char* user_salts = drawn.bytes + 32;
    const unsigned char* owner_salts = drawn.bytes + 48;

    unsigned char u[48];
    unsigned char ue[32];
    unsigned char o[48];
    unsigned char oe[32];
    unsigned char perms[16];
    WipedBytes<32> hash;
    hardened_hash(user_bytes, user.size(), user_salts, nullptr, hash.bytes);
    std::memcpy(u, hash.bytes, 32);
    std::memcpy(u + 32, user_salts, 16);
    // The key salt gives a second, unrelated hash, which serves as the wrapping key and is not
    // stored.
    hardened_hash(user_bytes, user.size(), user_salts + 8, nullptr, hash.bytes);
    wrap(hash.bytes, made.file_key.data(), 32, ue);

    hardened_hash(owner_bytes, owner.size(), owner_salts, u, hash.bytes);
    std::memcpy(o, hash.bytes, 32);
    std::memcpy(o + 32, owner_salts, 16);
    hardened_hash(owner_bytes, owner.size(), owner_salts + 8, u, hash.bytes);
    wrap(hash.bytes, made.file_key.data(), 32, oe);

    // The bits a reader expects set, as MuPDF sets them for the flags asked for.
    const auto p = static_cast<quint32>((permissions & 0xf3c) | 0xfffff0c0);
    WipedBytes<16> plain;
    // Lowest byte first: permissions 4 gives p = 0xfffff0c4, written c4 f0 ff ff.
    for (int i = 0; i < 4; ++i)
        plain.bytes[i] = static_cast<unsigned char>(p >> (8 * i));
    std::memset(plain.bytes + 4, 0xff, 4);
    // Says that metadata is encrypted too, so it must agree with `encrypt_metadata` below.
    plain.bytes[8] = 'T';
    plain.bytes[9] = 'a';
    plain.bytes[10] = 'd';
    plain.bytes[11] = 'b';
    std::memcpy(plain.bytes + 12, drawn.bytes + 64, 4);
    // A single block under a zero vector, which equals plain ECB. The key here is the file key
    // itself, not a password hash.
    wrap(made.file_key.data(), plain.bytes, 16, perms);

    // The adjusted value, not the argument, so that it matches what was just encrypted.
    made.permissions = static_cast<int>(p);
    made.keys.revision = 6;
    made.keys.encrypt_metadata = true;
    made.keys.user_hash = QByteArray(reinterpret_cast<const char*>(u), 48);
    made.keys.user_key = QByteArray(reinterpret_cast<const char*>(ue), 32);
    made.keys.owner_hash = QByteArray(reinterpret_cast<const char*>(o), 48);
    made.keys.owner_key = QByteArray(reinterpret_cast<const char*>(oe), 32);
    made.keys.permissions_check = QByteArray(reinterpret_cast<const char*>(perms), 16);
}

} // namespace engine::detail
