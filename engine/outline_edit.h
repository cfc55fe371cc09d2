#pragma once
// Changes to a document's outline (its bookmarks): adding, renaming, removing and moving entries.

#include <QString>

namespace engine {

class Document;

// One change. Entries are named by their index in read_outline's entries (reading order).
struct OutlineEdit {
    enum class Kind { Add, Rename, Remove, Move };
    Kind kind = Kind::Add;
    int entry = -1;    // Rename, Remove, Move: the entry changed
    QString title;     // Add, Rename
    int page = 0;      // Add: the page (0-based) the new entry leads to
    int parent = -1;   // Add, Move: the entry it goes under; -1 for the top level
    int position = -1; // Add, Move: its place among the parent's entries (after the move); -1 last
};

// Applies `edit` to `doc` in memory. The outline is read as read_outline reads it (an item
// reached again ends its list, /Count is not trusted) and written back whole: every entry's
// /Parent, /First, /Last, /Prev, /Next and /Count made true, so a loop or a lying count is gone
// after any edit. Removing an entry removes the entries below it; an entry cannot move under
// itself or one of its own. Throws engine::Error (an entry or page that does not exist, an empty
// title, an outline too long to edit); the document is then as it was.
void edit_outline(Document& doc, const OutlineEdit& edit);

} // namespace engine
