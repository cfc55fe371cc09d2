#pragma once
// What a drop of files on the main window asks for, from the files alone.

#include <QList>
#include <QStringList>
#include <QUrl>

enum class DropAction {
    None,   // nothing the program takes: refused
    Open,   // one PDF
    Merge,  // several PDFs
    Images, // pictures of the kinds "🖼 Immagini → PDF" reads
};

struct Dropped {
    DropAction action = DropAction::None;
    QStringList files; // local paths, in the order dropped
};

// Only local files, all PDFs or all pictures (by their endings, ignoring case), make an action;
// a mixture, a folder, a remote address or anything else makes none.
Dropped dropped_files(const QList<QUrl>& urls);
