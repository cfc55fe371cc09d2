#include "engine/error.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <utility>

namespace engine {

namespace {

bool contains(const std::string& lower, const char* part) {
    return lower.find(part) != std::string::npos;
}

} // namespace

// MuPDF's messages are not a stable interface, so the phrases are matched loosely and in an order
// where the most telling comes first: the system's own reason for a file failure, then the
// password, memory and unsupported features, then what a file that is no PDF at all produces,
// then damage anywhere in the file.
ErrorKind kind_of_engine_message(const std::string& message) {
    std::string lower = message;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });

    static const std::initializer_list<std::pair<const char*, ErrorKind>> phrases = {
        {"no such file or directory", ErrorKind::FileNotFound},
        {"permission denied", ErrorKind::PermissionDenied},
        {"is a directory", ErrorKind::IsFolder},
        {"not a directory", ErrorKind::NotAFolder},
        {"no space left", ErrorKind::DiskFull},
        {"disk quota", ErrorKind::DiskFull},
        // EFBIG, a file past the system's size limit: before "too large" of a page.
        {"file too large", ErrorKind::DiskFull},
        {"read-only file system", ErrorKind::ReadOnlyDisk},
        {"file name too long", ErrorKind::NameTooLong},
        {"password", ErrorKind::WrongPassword},
        {"out of memory", ErrorKind::OutOfMemory},
        {"cannot allocate", ErrorKind::OutOfMemory},
        {"malloc", ErrorKind::OutOfMemory},
        {"unsupported", ErrorKind::Unsupported},
        {"not supported", ErrorKind::Unsupported},
        {"unknown encryption", ErrorKind::Unsupported},
        {"no objects found", ErrorKind::NotPdf},
        {"cannot recognize version marker", ErrorKind::NotPdf},
        {"cannot tell in file", ErrorKind::NotPdf},
        {"not a pdf", ErrorKind::NotPdf},
        {"pixmap", ErrorKind::PageNotDrawable},
        {"too large", ErrorKind::PageNotDrawable},
        {"too wide", ErrorKind::PageNotDrawable},
        {"too high", ErrorKind::PageNotDrawable},
        {"overly", ErrorKind::PageNotDrawable},
        {"cannot load page", ErrorKind::PageNotDrawable},
        {"cannot render", ErrorKind::PageNotDrawable},
        {"cannot draw", ErrorKind::PageNotDrawable},
        {"font", ErrorKind::PageNotDrawable},
        {"cannot open", ErrorKind::FileSystemFailure},
        {"read error", ErrorKind::FileSystemFailure},
        {"write error", ErrorKind::FileSystemFailure},
        {"cannot write", ErrorKind::FileSystemFailure},
        {"cannot seek", ErrorKind::FileSystemFailure},
        {"xref", ErrorKind::Damaged},
        {"trailer", ErrorKind::Damaged},
        {"object", ErrorKind::Damaged},
        {"page not found", ErrorKind::Damaged},
        {"cannot find page", ErrorKind::Damaged},
        {"page tree", ErrorKind::Damaged},
        {"albero delle pagine", ErrorKind::Damaged},
        {"syntax", ErrorKind::Damaged},
        {"cannot parse", ErrorKind::Damaged},
        {"unknown keyword", ErrorKind::Damaged},
        {"expected", ErrorKind::Damaged},
        {"zlib", ErrorKind::Damaged},
        {"stream", ErrorKind::Damaged},
        {"corrupt", ErrorKind::Damaged},
        {"malformed", ErrorKind::Damaged},
        {"invalid", ErrorKind::Damaged},
        {"premature", ErrorKind::Damaged},
        {"unexpected", ErrorKind::Damaged},
        {"truncated", ErrorKind::Damaged},
        {"repair", ErrorKind::Damaged},
        {"broken", ErrorKind::Damaged},
    };
    for (const auto& [phrase, kind] : phrases)
        if (contains(lower, phrase))
            return kind;
    return ErrorKind::EngineFailure;
}

} // namespace engine
