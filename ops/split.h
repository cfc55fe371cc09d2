#pragma once
// Taking a range of pages out of a document: to one new file, or to one file per page.

#include "engine/secret.h"
#include "engine/work_progress.h"

#include <QString>

#include <vector>

namespace engine {
class Document;
}

// One file of a split: its name in the folder and the pages it holds.
struct SplitPart {
    QString name;            // the file's name in the folder
    int first = 0, last = 0; // 0-based pages, inclusive
    bool operator==(const SplitPart&) const = default;
};

// Pages are 0-based indexes, `first` ≤ `last`, both inside the document. `password` is the one
// `source` was unlocked with (empty when it needs none): the files made of a protected document's
// pages open with it too, keep the document's permissions and get a new random owner password
// (kept_protection.h). Every file is written beside its target and renamed into place.

namespace ops {

// Writes pages `first` to `last` as one file at `target`, which may be the source's own file.
// Throws engine::Error; `target` is then untouched.
void extract_pages(const engine::Document& source, int first, int last, const QString& target,
                   const engine::Secret& password = {});

// Writes each page p of `first` to `last`, ascending, to its own file page_file_name(p + 1) in
// `folder`, replacing a file of that name; each file is complete before the next is begun, and
// all take their names together at the end. Throws engine::Error; the folder is then as it was:
// no new file stays, and a file of one of those names that was there before is untouched.
// `progress` counts the files and can stop the work between them (engine::Cancelled), the folder
// then as it was too.
void split_pages(const engine::Document& source, int first, int last, const QString& folder,
                 const engine::Secret& password = {}, const engine::WorkProgress& progress = {});
// The same for the pages listed in `pages` (0-based, each once, in the order given), all their
// files taking their names together, or none of them.
void split_pages(const engine::Document& source, const std::vector<int>& pages, const QString& folder,
                 const engine::Secret& password = {}, const engine::WorkProgress& progress = {});

// Writes each part to its file in `folder`, all taking their names together or none (a failure
// part-way leaves the folder as it was), protected as the source is (`password` unlocked it).
// `progress` counts the files and can stop the work between them.
void write_parts(const engine::Document& source, const std::vector<SplitPart>& parts, const QString& folder,
                 const engine::Secret& password = {}, const engine::WorkProgress& progress = {});

} // namespace ops
