#pragma once
// The file names the whole-file operations propose and write.

#include <QString>
#include <QStringList>

// Proposed for a merge.
extern const QString MERGED_NAME;

namespace ops {

// Proposed for an extract of pages `first` to `last` (1-based, ordered): "estratto_pagine_3_5.pdf".
QString extract_name(int first, int last);
// The file of one page in one-file-per-page mode (1-based, no leading zeros): "pagina_3.pdf".
QString page_file_name(int page);
// The files of pages `first` to `last` (0-based) in one-file-per-page mode.
QStringList page_file_names(int first, int last);
// How many of `names` are taken in `folder` (by a file or anything else), read from one listing
// of the folder, so that a folder of thousands of pages costs one read.
int names_taken(const QString& folder, const QStringList& names);
// Proposed for a compressed or protected copy of the document at `path`: the stem (the file name
// without its folder and its last extension) with "_compresso.pdf" or "_protetto.pdf".
QString compressed_name(const QString& path);
QString protected_name(const QString& path);

} // namespace ops
