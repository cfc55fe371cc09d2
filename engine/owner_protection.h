#pragma once
// The protection of a document unlocked with its owner password, kept whole in the files made
// from it: the user password that opens it and the owner password that lifts its restrictions.

#include "engine/save.h"

#include <optional>

struct pdf_document;

namespace engine {

class Document;

// When `password` is `doc`'s owner password: an Encryption that keeps both of `doc`'s passwords
// and its permissions, opened by this program with `password` (Encryption::opened_by_owner). For
// RC4 and AES-128 files (revisions 2 to 4) the user password is read back from the file with the
// owner's, and the method is the document's own; for AES-256 files (revisions 5 and 6), whose user
// password cannot be read back, the file's own encryption dictionary and file key are kept
// (Encryption::kept_keys). An empty user password stays empty. Nothing when `password` is not the
// owner's, or when the user password cannot be written again as it is. Throws engine::Error.
std::optional<Encryption> owner_protection(const Document& doc, const Secret& password);

namespace detail {

std::optional<Encryption> owner_protection(pdf_document* pdf, const Secret& password);

// The method MuPDF can write that is nearest a document's own, given by MuPDF's name for its
// cipher and its key length in bits.
EncryptionMethod nearest_method(const char* method, int key_bits);

} // namespace detail

} // namespace engine
