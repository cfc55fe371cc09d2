#pragma once
// Splitting a document at its bookmarks: one file per bookmark of a level, named after it.

#include "ops/split.h"

#include <QString>

#include <vector>

namespace engine {
class Document;
}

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

} // namespace ops
