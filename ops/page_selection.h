#pragma once
// Reading a page selection typed by the user ("tutte", "1,3,5-8", "z-1", "r3-z:odd", …) into page
// indices.

#include <QString>

#include <stdexcept>
#include <vector>

// A selection that is not well formed, or names a page the document does not have; what() is an
// Italian sentence naming the faulty item.
class PageSelectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace ops {

// The grammar both readers below share. "tutte", "all" or nothing selects every page; otherwise a
// comma-separated list of items (spaces ignored), each a page or a range "first-last", optionally
// followed by ":odd" or ":even". A page is a 1-based number (of any length, with an optional
// sign), "z" for the last page or "rN" for the N-th page from the end ("r1" is the last). A range
// whose first page comes after its last runs backwards ("5-3" is 5, 4, 3). ":odd" keeps the 1st,
// 3rd, … page of the item's own run and ":even" the 2nd, 4th, …, whatever their numbers.

// The 0-based indices, ascending and each once, of the pages of a `total`-page document that `txt`
// names. Pages beyond the document are dropped without a word. The work grows with the length of
// `txt` and with `total`, never with the size of the numbers. Throws PageSelectionError on a
// malformed item.
std::vector<int> parse_pages(const QString& txt, int total);

// The pages `txt` names as a sequence, in the order written and with repeats ("3,1,3" is pages 3,
// 1 and 3 again), for the work that copies pages out. A page the document does not have is
// refused: PageSelectionError names it.
std::vector<int> page_sequence(const QString& txt, int total);

} // namespace ops
