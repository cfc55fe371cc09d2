#pragma once
// Italian sentences for files that could not be read or written, by the kind of failure:
// "impossibile scrivere /home/anna/x.pdf: disco pieno (No space left on device)".

#include "engine/error.h"

#include <QString>

#include <system_error>

namespace engine {

enum class FileAction { Read, Write };

// The kind a system error code stands for. Writing to a path whose folder is missing fails with
// "no such file", which then means the folder.
ErrorKind file_failure_kind(FileAction action, const std::error_code& code);

// The kind found by looking at the path after a failure that came with no system code (the
// toolkit's file classes give only a text): a missing file or folder, a folder in the way.
// FileSystemFailure when nothing shows.
ErrorKind probe_file_failure(FileAction action, const QString& path);

// The system's reason for the failure `saved_errno`, in Italian, as the system's own message would
// say it in English ("spazio esaurito sul dispositivo"): the toolkit's texts are English, and on
// some failures only "Unknown error".
QString system_reason(int saved_errno);

// "impossibile leggere|scrivere {path}: {what went wrong}", then the system's own text in
// parentheses when there is one.
QString file_failure_text(FileAction action, const QString& path, ErrorKind kind, const QString& system_text);

[[noreturn]] void throw_file_failure(FileAction action, const QString& path, const std::error_code& code);
// `saved_errno` is errno as it was right after the failing call, or 0 when the call does not set
// it; the kind then comes from probe_file_failure and `system_text` is shown, otherwise the
// system's reason for `saved_errno`.
[[noreturn]] void throw_file_failure(FileAction action, const QString& path, int saved_errno,
                                     const QString& system_text);

} // namespace engine
