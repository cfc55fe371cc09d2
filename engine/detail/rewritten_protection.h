#pragma once
// Private to engine/: a protected document saved again stays protected and opens.
//
// MuPDF keeps a document's own encryption right only while every object keeps its number, since
// under RC4 and AES-128 each object is encrypted under a key made from its number: a save that renumbers
// (garbage collection from level 2 compacts and merges objects) writes objects still encrypted under their
// old numbers and a trailer whose /Encrypt names whatever object now has the old number. Such a
// save encrypts the file anew instead.

#include "engine/save.h"

struct pdf_document;

namespace engine::detail {

// The options to save `pdf` with, unlocked with `password` (empty when it needed none).
// `options` as given when the document is not encrypted, when they carry an encryption of their
// own, or when the save keeps every object's number (MuPDF then keeps the encryption right).
// An AES-256 document (revision 5 or 6) keeps its own encryption too, its objects' keys not
// depending on their numbers, saved through the engine's own sweep (garbage level 4). Otherwise with an
// encryption anew: the document's method and key length where MuPDF can write them (RC4 40 or 128, AES 128;
// anything else becomes AES-256) and its permissions. Unlocked with the owner password, the user password is
// read back from the file and both open the new file as they opened the document (engine/owner_protection.h).
// Unlocked with the user password (or none), that password opens the new file, under a new random owner
// password that nobody learns, so the restrictions stay; where the user password cannot be read back, the
// owner password is both.
// Throws engine::Error.
SaveOptions protection_for_save(pdf_document* pdf, const Secret& password, const SaveOptions& options);

// True when a save with `options` writes every object under the number it has.
bool keeps_object_numbers(const SaveOptions& options);

} // namespace engine::detail
