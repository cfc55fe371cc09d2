#pragma once
// Failures of the page engine and of the files it reads and writes.

#include <stdexcept>
#include <string>
#include <utility>

namespace engine {

// What a failure means for the user. `Described` is a failure whose message is already the
// sentence to show; every other kind is put into words by error_text.h.
enum class ErrorKind {
    Described,
    // MuPDF's failures, by what they mean for the document.
    NotPdf,
    Damaged,
    PageNotDrawable,
    WrongPassword,
    OutOfMemory,
    Unsupported,
    EngineFailure,
    // The file system's failures, last of all (is_file_system_failure counts on it).
    FileNotFound,
    FolderNotFound,
    PermissionDenied,
    DiskFull,
    IsFolder,
    NotAFolder,
    ReadOnlyDisk,
    NameTooLong,
    FileInUse,
    FileSystemFailure,
};

inline bool is_file_system_failure(ErrorKind kind) {
    return kind >= ErrorKind::FileNotFound;
}

class Error : public std::runtime_error {
public:
    // A message the program wrote itself is shown as it stands.
    explicit Error(const std::string& message, ErrorKind kind = ErrorKind::Described)
        : std::runtime_error(message), kind_(kind) {}
    explicit Error(const char* message, ErrorKind kind = ErrorKind::Described)
        : std::runtime_error(message), kind_(kind) {}

    ErrorKind kind() const noexcept { return kind_; }

    // The document the failure concerns, as UTF-8 path text. MuPDF does not say which file it was
    // working on, so a caller that knows names it here before passing the failure on.
    const std::string& file() const noexcept { return file_; }
    void set_file(std::string file) { file_ = std::move(file); }

private:
    ErrorKind kind_;
    std::string file_;
};

// The document is encrypted with an opening password that has not been given yet.
class PasswordRequired : public Error {
public:
    using Error::Error;
};

// A file the engine or the program could not read or write. Its message is the whole sentence to
// show, naming the file (file_failure.h builds it).
class FileError : public Error {
public:
    using Error::Error;
};

// What a failure MuPDF reported means, from its (English) message alone; EngineFailure when the
// message says nothing recognisable.
ErrorKind kind_of_engine_message(const std::string& message);

} // namespace engine
