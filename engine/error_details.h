#pragma once
// The details of a failure as the user reads them in an error box: an Italian sentence that says
// what went wrong and with which file, the engine's or the system's own text in parentheses.

#include <QString>

#include <exception>

namespace engine {
class Error;
}

QString error_details(const std::exception& failure);

// Records that `failure` concerns the document at `path`, unless it already names one; for
// routines that open a document, since the engine does not say which file it was reading.
void name_document(engine::Error& failure, const QString& path);
