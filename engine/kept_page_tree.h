#pragma once
// Whether a new version of a document, written as an incremental update of the version a reader
// read, leaves its page tree as it was: the pages are then the ones that reading found, and the
// new version can take them by their numbers instead of reading its whole tree again.

#include <QString>

#include <vector>

namespace engine {

class Document;

// True when `updated` (opened from `updated_path`, unlocked, its pages not read yet) is the file
// at `previous_path` followed by one incremental update: the update's trailer goes back (/Prev) to
// the previous file's last cross-reference section, the previous file's last bytes are where they
// were, every object of the update lies after them, and no object of the update is the catalog, a
// /Pages node (in the update or before it), or one of `numbers` (the previous reading's pages,
// engine::page_object_numbers) made other than a page. False whenever that cannot be told cheaply
// (a previous version inside an object stream, a file MuPDF repaired): the tree is then read.
bool update_keeps_page_tree(const Document& updated, const QString& updated_path,
                            const QString& previous_path, const std::vector<int>& numbers);

} // namespace engine
