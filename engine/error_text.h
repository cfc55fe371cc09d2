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

// The words for a failure where there is no room for details, such as a page's frame in the view:
// a message the program wrote and a FileError's sentence as they are, a MuPDF failure as the words
// for its kind alone (MuPDF's own text is English, and is left out).
QString brief(const Error& error);

} // namespace engine
