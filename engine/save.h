#pragma once
// Saving an edited document to a file.

#include "engine/secret.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

namespace engine {

class Document;
class ReplacementFile;

// The methods MuPDF can encrypt a file with, by name and key length.
enum class EncryptionMethod { Rc4_40, Rc4_128, Aes128, Aes256 };

// The encryption dictionary of an AES-256 file (revisions 5 and 6) written again as it is, so that
// the new file opens with both of its passwords although only the owner's is known: the file key
// the owner password unlocks encrypts the new file too. These are the file's own hashes and
// wrapped keys, which the file itself shows to anyone; without the passwords they open nothing.
struct KeptKeys {
    int revision = 6;
    bool encrypt_metadata = true;
    QByteArray owner_hash;        // /O, 48 bytes
    QByteArray user_hash;         // /U, 48 bytes
    QByteArray owner_key;         // /OE, 32 bytes
    QByteArray user_key;          // /UE, 32 bytes
    QByteArray permissions_check; // /Perms, 16 bytes
};

// A protection for a file being written, AES-256 unless told otherwise. Passwords are used as
// given (UTF-8, at most 127 bytes each). Options are values: a copied Encryption holds copies of
// its own of the passwords, each wiped when it goes.
struct Encryption {
    Encryption() = default;
    Encryption(Secret user, Secret owner, int permissions, EncryptionMethod method = EncryptionMethod::Aes256)
        : user_password(std::move(user)), owner_password(std::move(owner)), permissions(permissions),
          method(method) {}
    Encryption(const Encryption& other)
        : user_password(other.user_password.copy()), owner_password(other.owner_password.copy()),
          permissions(other.permissions), method(other.method), kept_keys(other.kept_keys),
          opened_by_owner(other.opened_by_owner) {}
    Encryption& operator=(const Encryption& other) {
        if (this != &other)
            *this = Encryption(other);
        return *this;
    }
    Encryption(Encryption&&) noexcept = default;
    Encryption& operator=(Encryption&&) noexcept = default;

    Secret user_password;  // the opening password
    Secret owner_password; // the password that lifts the restrictions below
    int permissions = 0;   // PDF permission flags: PDF_PERM_PRINT, …, as MuPDF numbers them
    EncryptionMethod method = EncryptionMethod::Aes256;
    // When set, the file is encrypted under this dictionary, with the file key `owner_password`
    // unlocks from it, and not anew: `user_password` and `method` are then not used.
    std::optional<KeptKeys> kept_keys;
    // True when this program opens the file with `owner_password`: the protection of a document
    // unlocked with its owner password (engine/owner_protection.h).
    bool opened_by_owner = false;

    // The password this program opens the written file with.
    const Secret& known_password() const { return opened_by_owner ? owner_password : user_password; }
};

struct SaveOptions {
    // Garbage collection: 2 drops unused objects and renumbers the rest; 3 and 4 also fold
    // identical ones (never pages, annotations and the like); all three in linear time and
    // without recursion (engine/object_sweep.h). 0 and 1 are MuPDF's own levels (1 drops unused
    // objects keeping the others' numbers, recursing once per reference).
    int garbage = 4;
    bool deflate = true; // compress uncompressed streams with deflate
    bool clean = false;  // rewrite page content streams in a clean form
    // Without it a protected document stays protected as it was (engine/rewritten_protection.h)
    // and any other is written in clear; with it the file is encrypted anew under these passwords
    // (or under the dictionary it keeps: Encryption::kept_keys).
    std::optional<Encryption> encryption;
    // Written without any encryption, whatever the document had (and `encryption` is not used).
    bool in_clear = false;
    // Every object but streams packed into object streams, with a cross-reference stream: a much
    // smaller file where the objects are many. Only for a document in clear that the sweep
    // renumbers (garbage 2 and above); otherwise the file is written as usual.
    bool object_streams = false;
    // With object streams: pictures keep the bytes they have, deflated or not, while every other
    // stream is deflated again where that is smaller (for a caller that has chosen which
    // pictures change, and how).
    bool pictures_as_they_are = false;
};

// The PDF permission flag for text and graphics extraction for accessibility (bit 10, 512).
extern const int PERMIT_ACCESSIBILITY;

// Writes `doc` as a complete PDF to `target` through a ReplacementFile, so `target` may be the very
// file `doc` was opened from. A protected document is written protected as it was, opening with
// the same password, unless `options.encryption` says otherwise. The written file is opened again
// and its pages counted (verify_written) before it takes the target's name. Throws engine::Error;
// the target is then untouched.
void save_document(Document& doc, const QString& target, const SaveOptions& options = {});
// The same save into a ReplacementFile the caller commits, for work that looks at the written file
// before it takes the target's place. Throws engine::Error.
void write_document(Document& doc, ReplacementFile& out, const SaveOptions& options = {});

} // namespace engine
