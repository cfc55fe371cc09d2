#pragma once
// Splitting a document into consecutive parts, each file at most a given size.

#include "engine/secret.h"
#include "engine/work_progress.h"
#include "ops/bookmark_split.h"

#include <QString>

#include <vector>

namespace ops {

// "10MB", "500 KB", "1.5GB" or a count of bytes as bytes (a kilobyte is 1,024 bytes); -1 for a text
// that is none of these or is not above zero.
qint64 size_in_bytes(const QString& text);

// The name of part `number` (from 1) of a document of `pages` pages: "parte_001.pdf", with as many
// digits as the page count has when it passes 999.
QString part_file_name(int number, int pages);

struct SizedParts {
    std::vector<SplitPart> parts;
    std::vector<int> oversized; // the parts, from 0, of one page that alone is larger than the size
};

// Writes the pages of `source` into consecutive parts in `folder`, each as many pages as fit in
// `most` bytes as written (what the pages share counted in each part that uses it), every page
// once, a page larger than `most` alone in its part; all files take their names together, or
// none. Protected as the source is (`password` unlocked it). Throws engine::Error. `progress`
// counts the pages placed and can stop the work (Cancelled), the folder then as it was.
SizedParts split_by_size(const engine::Document& source, qint64 most, const QString& folder,
                         const engine::Secret& password = {}, const engine::WorkProgress& progress = {});

} // namespace ops
