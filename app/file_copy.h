#pragma once

#include <QString>

// Copies the file at `source` byte for byte to `target`, replacing what is there. The bytes go to a
// temporary file beside the target, renamed over it only once complete, so a failed copy leaves any
// existing target untouched. Throws engine::FileError (a std::runtime_error) naming the file and
// why it could not be read or written, and std::runtime_error when `target` is the very file
// `source` names.
void copy_file_safely(const QString& source, const QString& target);
