#pragma once
// The Italian words for each kind of failure: the one table every error box draws on.

#include "engine/error.h"

#include <QString>

namespace engine {

// What went wrong, without the file: "file non trovato", "password errata", ...
// Empty for ErrorKind::Described.
QString kind_text(ErrorKind kind);

// The details to show for a failure of the engine. A message the program wrote (Described) and a
// FileError's sentence stand as they are; a MuPDF failure becomes a sentence saying what it means,
// naming the file when known, with MuPDF's own text after it in parentheses.
QString describe(const Error& error);

} // namespace engine
