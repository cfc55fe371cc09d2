#pragma once
// How a document's file is encrypted, in the words PDF tools use for it.

#include <QString>

namespace engine {

class Document;

// The encryption of `doc`'s file as MuPDF names it ("Standard V5 R6 256-bit AES", …); empty when
// the file is not encrypted. Throws PasswordRequired while the document is locked.
QString encryption_name(const Document& doc);

} // namespace engine
