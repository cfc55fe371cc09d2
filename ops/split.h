#pragma once
// Taking a range of pages out of a document: to one new file, or to one file per page.

#include "engine/work_progress.h"

#include <QString>

namespace engine {
class Document;
}

// Pages are 0-based indexes, `first` ≤ `last`, both inside the document. `password` is the one
// `source` was unlocked with (empty when it needs none): the files made of a protected document's
// pages are protected with it too. Every file is written beside its target and renamed into place.

// Writes pages `first` to `last` as one file at `target`, which may be the source's own file.
// Throws engine::Error; `target` is then untouched.
void extract_pages(const engine::Document& source, int first, int last, const QString& target,
                   const QString& password = {});

// Writes each page p of `first` to `last`, ascending, to its own file page_file_name(p + 1) in
// `folder`, replacing a file of that name; each file is complete before the next is begun. Throws
// engine::Error; the files written before the failure stay.
// `progress` counts the files and can stop the work between them (engine::Cancelled): the files
// this call made are then removed again.
void split_pages(const engine::Document& source, int first, int last, const QString& folder,
                 const QString& password = {}, const engine::WorkProgress& progress = {});
