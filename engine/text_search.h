#pragma once
// MuPDF's text search of one page.

#include "engine/secret.h"
#include "engine/work_budget.h"
#include "engine/work_progress.h"

#include <QList>
#include <QString>

namespace engine {

class Document;

// How many places on page `index` of `doc` hold `needle`, counted up to `limit` (at least 1), as
// MuPDF's page text search finds them with its default options: letter case, ligatures, spacing
// and hyphenation at line ends are matched the way MuPDF matches them. An empty needle is found
// nowhere. Throws engine::Error when the page cannot be loaded or its text cannot be read
// (PasswordRequired while the document is locked). Reading the page's text is bounded by
// page_work_budget() (OverBudget past it) and stops when `cancel` is raised (Cancelled).
int count_text_on_page(const Document& doc, int index, const QString& needle, int limit = 1,
                       const CancelFlag* cancel = nullptr);

// The same search over many pages of one document: while it lives, MuPDF finds each page by its
// number at once (from the pages kept when the tree was read) instead of walking the page tree
// from its root for every page, which made a search of every page quadratic in the page count.
// Nothing else may change `doc` while it lives.
class PageTextSearch {
public:
    explicit PageTextSearch(const Document& doc);
    ~PageTextSearch();
    PageTextSearch(const PageTextSearch&) = delete;
    PageTextSearch& operator=(const PageTextSearch&) = delete;

    // As count_text_on_page.
    int count(int index, const QString& needle, int limit = 1, const CancelFlag* cancel = nullptr) const;

private:
    const Document& doc_;
    bool numbered_ = false; // the table of page numbers is this search's own
};

// The 1-based numbers of the pages of `doc` that hold `text`, in ascending order, each page once
// however many times the text occurs on it: the one search of every page, for the window's
// "Cerca testo" and the command line's `search`, through a PageTextSearch. The text is searched
// exactly as given; every page is searched. Throws engine::Error when a page cannot be searched
// (a page past its budget named by its number): no partial list is given then. `progress` counts
// the pages and can stop the search between them (engine::Cancelled).
QList<int> find_text_pages(const Document& doc, const QString& text, const WorkProgress& progress = {});

// The same search of `doc`, opened from the PDF at `path` (unlocked with `password` when
// protected), on `threads` threads at once (0: one per core): `doc` on the calling thread, and on
// each other thread a copy of its own from `path`, with its own MuPDF context. The same pages, in
// the same order, as one thread finds them, and the same failure (that of the first page that
// cannot be searched). A short document is searched on one thread, since opening the copies would
// cost more than they save. `progress` counts the pages searched so far, reported on the calling
// thread, and stops every thread.
QList<int> find_text_pages(const Document& doc, const QString& path, const Secret& password,
                           const QString& text, const WorkProgress& progress = {}, int threads = 0);

} // namespace engine
