#pragma once

#include <QString>

inline const QString NO_DOCUMENT_STATUS = QStringLiteral("Nessun PDF aperto");

// The status line for the document at `path`: "Aperto: {file name} — {pages} pagine", ending in
// " — modificato" while a work file is shown.
QString status_text(const QString& path, int pages, bool dirty);
