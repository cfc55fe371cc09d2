#pragma once
// Splitting a document at its bookmarks: one file per bookmark of a level, named after it.

#include "engine/secret.h"
#include "engine/work_progress.h"

#include <QString>

#include <vector>

namespace engine {
class Document;
}

struct SplitPart {
    QString name;            // the file's name in the folder
    int first = 0, last = 0; // 0-based pages, inclusive
    bool operator==(const SplitPart&) const = default;
};

namespace ops {

// `title` as a file name: characters a file name cannot hold (/ \ : * ? " < > | and controls) as
// "_", spaces and dots trimmed at the ends, "segnalibro" for a title left empty.
QString file_name_of(const QString& title);

// One part per bookmark at depth `level` (1 for the top level) that leads to a page: from its page
// to the page before the next one's (the pages before the first bookmark with the first), named
// after it with ".pdf", a name taken already getting " (2)", " (3)", …; a bookmark on the same page
// as the next gives way to it. Bookmarks leading nowhere are passed over. Throws engine::Error
// (Italian) when no bookmark of the level leads to a page, or when they do not follow the page
// order.
std::vector<SplitPart> bookmark_parts(const engine::Document& doc, int level);

// Writes each part to its file in `folder`, all taking their names together or none (a failure
// part-way leaves the folder as it was), protected as the source is (`password` unlocked it).
// `progress` counts the files and can stop the work between them.
void write_parts(const engine::Document& source, const std::vector<SplitPart>& parts, const QString& folder,
                 const engine::Secret& password = {}, const engine::WorkProgress& progress = {});

} // namespace ops
