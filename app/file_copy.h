#pragma once

#include <QString>

// Copies the file at `source` byte for byte to `target`, replacing what is there. The bytes go to a
// temporary file beside the target, renamed over it only once complete, so a failed copy leaves any
// existing target untouched. Throws std::runtime_error with an Italian explanation, also when
// `target` is the very file `source` names.
void copy_file_safely(const QString& source, const QString& target);
