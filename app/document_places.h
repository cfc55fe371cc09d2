#pragma once
// Where the user left each document: the page in view and the zoom, kept between runs
// (app/app_settings.h) for the last documents shown, most recent first, so a document opens
// again where it was read.

#include <QString>

#include <optional>

inline constexpr int DOCUMENT_PLACES_KEPT = 100;

struct DocumentPlace {
    int page = 0; // 0-based
    double zoom = 1;
};

// The place kept for the document at `path`; none for a document not shown before (or forgotten
// since). A path is the same document as the one it leads to, through links and relative names.
std::optional<DocumentPlace> remembered_place(const QString& path);
// Keeps `place` for `path`, which goes first; the 101st document drops off.
void remember_place(const QString& path, const DocumentPlace& place);
