#pragma once
// What the page list does to a document's pages: delete, move, duplicate, turn, insert from another
// PDF and extract. Pages are 0-based indices of the document as it is; a selection lists each page
// at most once, in any order. Each writing function saves the changed document to `target` (which
// may be the file it was opened from) and throws engine::Error (target untouched); `doc` must not be
// saved again afterwards. Work grows in proportion to the document's pages and what points at them.

#include "engine/secret.h"

#include <QString>

#include <vector>

namespace engine {
class Document;
}

namespace ops {

// The page orders these edits give a document of `count` pages, as engine::arrange_pages reads
// them. Throws engine::Error for a page outside the document.
// Every page but the selected ones.
std::vector<int> order_without(int count, const std::vector<int>& selected);
// The selected pages, in their order, put just before page `before` (0 to `count`, `count` for
// after the last); when `before` is one of them, before the first page after it that is not. So a
// move onto the selection's own place changes nothing.
std::vector<int> order_moving(int count, const std::vector<int>& selected, int before);
// Each selected page followed by a copy of itself.
std::vector<int> order_duplicating(int count, const std::vector<int>& selected);
// Where page `index` of the old order stands in `order` (its first listing), or -1 when gone.
int place_in(const std::vector<int>& order, int index);

// Removes the selected pages. Deleting every page (or none) is refused with an Italian message.
void delete_pages(engine::Document& doc, const std::vector<int>& selected, const QString& target);
// Moves the selected pages before page `before` (see order_moving).
void move_pages(engine::Document& doc, const std::vector<int>& selected, int before, const QString& target);
// Puts the pages in `order`, which lists every page once (as a drag in the page list leaves them).
void reorder_pages(engine::Document& doc, const std::vector<int>& order, const QString& target);
// Puts a copy of each selected page right after it.
void duplicate_pages(engine::Document& doc, const std::vector<int>& selected, const QString& target);
// Turns the selected pages by `degrees` clockwise (-90 to the left, 90 to the right).
void turn_pages(engine::Document& doc, const std::vector<int>& selected, int degrees, const QString& target);
// Puts every page of `source` after page `after` (-1: before the first).
void insert_pages_from(engine::Document& doc, engine::Document& source, int after, const QString& target);
// Writes the selected pages, in ascending order, as a new file at `target`, protected as extract
// protects it (`password` unlocked `source`).
void extract_selected_pages(const engine::Document& source, const std::vector<int>& selected,
                            const QString& target, const engine::Secret& password = {});

// The selection as page selection text ("1,3,5-8"), as parse_pages reads it.
QString selection_text(const std::vector<int>& selected);

} // namespace ops
