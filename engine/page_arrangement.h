#pragma once
// Changing which pages a document holds and in what order: the page list's organising verbs.

#include <vector>

namespace engine {

class Document;

// Makes the document's pages the ones `order` lists, in that order, each entry the 0-based index
// of one of its pages now.
// - A page listed once stays the very same page object: its annotations, form widgets, and the
//   links and bookmarks that lead to it go wherever it goes.
// - A page listed again is copied at each later listing: a page object of its own sharing the
//   contents and resources, with copies of its annotations pointing at the copy. A copied form
//   widget is another widget of the same field (same name, same value); a widget that was its
//   field's only one is first split into a field with one widget, which the copy then joins.
// - A page not listed is removed, and with it the links (on the pages that stay) and the bookmarks
//   that lead to it, and its widgets from the form's fields; a bookmark removed gives its place to
//   its own children. Anything else that still names it then names nothing.
// The tree is written as one flat level. Work grows in proportion to the pages, annotations,
// bookmarks and form fields. Throws engine::Error for an empty order or an index out of range
// (the document is then unchanged) or when MuPDF fails part-way (the document must then be
// dropped unsaved).
void arrange_pages(Document& doc, const std::vector<int>& order);

// Puts every page `source` holds after page `after` of `doc` (-1: before the first), copied with
// their contents, resources, boxes, rotation and annotations; a link among those pages leads to
// the inserted page it led to. Form widgets are not carried over. `source` may be closed
// afterwards. Throws engine::Error, and `doc` must then be dropped unsaved.
void insert_document_pages(Document& doc, Document& source, int after);

} // namespace engine
