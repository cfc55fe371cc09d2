#pragma once
// One page's rectangle without measuring the whole document.

#include <QRectF>

namespace engine {

class Document;

// The rectangle of page `index` in points, its rotation applied, as Document::page_bounds gives
// it, looked up alone: cheap for the first pages of any document, where page_bounds reads every
// page object of the file. Throws engine::Error.
QRectF page_bounds_of(const Document& doc, int index);

// While one lives, MuPDF finds each page of `doc` by its number at once (from the pages kept when
// the tree was read) instead of walking the page tree from its root, which makes work over every
// page of a long, flat tree quadratic. Nothing may add, remove or renumber the pages of `doc`
// while it lives.
class PagesByNumber {
public:
    explicit PagesByNumber(const Document& doc);
    ~PagesByNumber();
    PagesByNumber(const PagesByNumber&) = delete;
    PagesByNumber& operator=(const PagesByNumber&) = delete;

private:
    const Document& doc_;
    bool numbered_ = false; // the table is this one's own
};

} // namespace engine
