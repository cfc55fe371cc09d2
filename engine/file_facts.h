#pragma once
// What an open document's file says about itself, for operations that must carry it over to the
// files they write.

namespace engine {

class Document;

// True when the file is encrypted, with or without an opening password.
bool is_encrypted(const Document& doc);
// The file's PDF permission flags (PDF_PERM_PRINT, …); every permission when it is not encrypted.
int permission_flags(const Document& doc);
// True when MuPDF had to rebuild the file's cross-reference table to open it: the file's own
// bytes are then damaged, even though the document reads.
bool was_repaired(const Document& doc);

} // namespace engine
