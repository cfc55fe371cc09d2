#pragma once
// What qpdf reads in a PDF's structure: the pages in order, where their links lead, the bookmarks
// and the form fields, so a test checks what the engine wrote with a tool of its own.

#include <QList>
#include <QString>
#include <QStringList>

struct QpdfStructure {
    bool read = false;              // qpdf could read the file
    QList<int> widths;              // each page's /MediaBox width, in page order
    QStringList page_objects;       // each page's object ("3 0 R"), in page order
    QList<QList<int>> link_targets; // per page, the 1-based page each internal link leads to (0: none)
    QList<QList<bool>> annotations_point_home; // per page, whether each annotation's /P is that page
    QStringList outline;               // bookmarks depth first, each "title" indented by two spaces a level
    QList<int> outline_pages;          // the 1-based page each of those leads to (0: none)
    QList<QPair<QString, int>> fields; // form fields' widgets: full name and 1-based page
};

// Reads `path` (unlocked with `password` when given) with `qpdf --json`.
QpdfStructure qpdf_structure(const QString& path, const QString& password = {});

// The width of every page as poppler's pdfinfo gives it, rounded.
QList<int> poppler_widths(const QString& path, const QString& password = {});
