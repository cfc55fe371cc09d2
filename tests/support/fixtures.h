#pragma once
// Fixture files for tests, written into a folder the test owns.

#include "tests/support/pdf_builder.h"

#include <QByteArray>
#include <QString>

// A two-page PDF of 300 × 200 points, encrypted with AES-256 under the opening password below.
QString protected_pdf_path();
inline const char* const PROTECTED_PASSWORD = "segreto";

// Writes `bytes` to `folder`/`name` and gives the path.
QString write_file(const QString& folder, const QString& name, const QByteArray& bytes);

// Damaged forms of a valid PDF, by name: "valid", "bad xref offset", "no trailer", "truncated", "header
// only", "empty", "text", "binary", "count too large", "no pages". Gives the file's bytes.
QByteArray damaged_pdf(const QString& kind, int pages = 3);
