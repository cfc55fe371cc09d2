#pragma once
// Reading a page selection typed by the user ("tutte", "1,3,5-8", …) into page indices.

#include <QString>

#include <stdexcept>
#include <vector>

// A selection that is not well formed; what() is an Italian sentence naming the faulty item.
class PageSelectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace ops {

// The 0-based indices, ascending and each once, of the pages of a `total`-page document that `txt`
// names: "tutte", "all" or nothing selects every page; otherwise a comma-separated list of 1-based
// page numbers and ranges "first-last" (spaces ignored). Numbers may be of any length: pages beyond
// the document are dropped without a word. The work grows with the length of `txt` and with
// `total`, never with the size of the numbers. Throws PageSelectionError on a malformed item.
std::vector<int> parse_pages(const QString& txt, int total);

} // namespace ops
