#pragma once
// Private to engine/: a protected document saved again stays protected and opens.
//
// MuPDF keeps a document's own encryption right only while every object keeps its number, since
// each object is encrypted under a key made from its number: a save that renumbers (garbage
// collection from level 2 compacts and merges objects) writes objects still encrypted under their
// old numbers and a trailer whose /Encrypt names whatever object now has the old number. Such a
// save encrypts the file anew instead.

#include "engine/save.h"

struct pdf_document;

namespace engine::detail {

// The options to save `pdf` with, unlocked with `password` (empty when it needed none).
// `options` as given when the document is not encrypted, when they carry an encryption of their
// own, or when the save keeps every object's number (MuPDF then keeps the encryption right).
// Otherwise with an encryption anew: the document's method and key length where MuPDF can write
// them (RC4 40 or 128, AES 128 or 256; anything else becomes AES-256), its permissions, and the
// password that unlocked it as the opening password. The owner password is that same password
// when it is also the owner's or the only one known (a document unlocked with its owner password);
// when the owner's is not known, a new random one that nobody learns, so the restrictions stay.
// Throws engine::Error.
SaveOptions protection_for_save(pdf_document* pdf, const Secret& password, const SaveOptions& options);

// True when a save with `options` writes every object under the number it has.
bool keeps_object_numbers(const SaveOptions& options);

} // namespace engine::detail
