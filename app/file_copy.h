#pragma once

#include <QString>

// Copies the file at `source` byte for byte to `target`, replacing what is there, through an
// engine::ReplacementFile: a failed copy leaves any existing target untouched, and a link at the
// target is followed as every other output follows it. Throws engine::FileError (a std::runtime_error) naming
// the file and why it could not be read or written, and std::runtime_error when `target` is the very file
// `source` names. The work of the calling thread (engine::WorkScope) is checked between pieces:
// "Annulla" stops the copy with engine::Cancelled, leaving the target as it was.
void copy_file_safely(const QString& source, const QString& target);
