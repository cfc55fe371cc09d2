#pragma once
// What the password a document was opened with allows: lifting or changing its protection.

#include <QString>

#include <vector>

namespace engine {

class Document;

// The permissions a protection can keep, as the command line and the window name them.
struct PermissionName {
    const char* word;  // "print"
    const char* label; // "Stampa"
    int flags;         // PDF permission flags (PDF_PERM_PRINT, …)
};
const std::vector<PermissionName>& permission_names();

// True when `doc` is not encrypted, was opened with its owner password, or its permissions allow
// changing it: its protection may then be taken off or replaced.
bool may_change_protection(const Document& doc);

} // namespace engine
