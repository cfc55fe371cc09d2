#pragma once
// Saving an edited document to a file.

#include "engine/secret.h"

#include <QString>

#include <optional>
#include <utility>

namespace engine {

class Document;
class ReplacementFile;

// The methods MuPDF can encrypt a file with, by name and key length.
enum class EncryptionMethod { Rc4_40, Rc4_128, Aes128, Aes256 };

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
          permissions(other.permissions), method(other.method) {}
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
    // and any other is written in clear; with it the file is encrypted anew under these passwords.
    std::optional<Encryption> encryption;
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
