#pragma once
// A PDF document opened with MuPDF. Owns its MuPDF objects; failures throw engine::Error.
// It belongs to the thread that opened it, which alone uses and destroys it.

#include "engine/secret.h"
#include "engine/work_budget.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct pdf_document;

namespace engine {

// While one lives, the documents the calling thread opens are only read, never changed or saved
// (the page view's link, outline and text readers): they skip loading every object before their page
// tree is read, which guards an edit against MuPDF's repair and would only cost them time and
// memory.
class ReadingOnly {
public:
    ReadingOnly();
    ~ReadingOnly();
    ReadingOnly(const ReadingOnly&) = delete;
    ReadingOnly& operator=(const ReadingOnly&) = delete;

private:
    bool loading_before_;
};

// What the top of a document's page tree tells without walking the rest of it: enough to show its
// first page while the whole tree is read.
struct FirstPage {
    int number = 0; // the first page's object number, for RenderSession::open_first
    QRectF bounds;  // its rectangle, as page_bounds gives it
    // The page count the root claims (its /Count), kept within 1 and the file's object count: what
    // the pages are laid out as until page_count() has read them.
    int claimed_pages = 1;
};

class Document;
namespace detail {
class KeptObjects;
pdf_document* pdf_of(const Document& doc);
const Secret& unlocking_password(const Document& doc);
class KeptObjects;
KeptObjects& kept_pages(const Document& doc);
KeptObjects& page_objects(Document& doc);
bool repaired_after_reading(const Document& doc);
pdf_document* opened_pdf_of(const Document& doc);
} // namespace detail

class Document {
public:
    // Opens the PDF at `path`. Throws engine::Error when the file cannot be read as a PDF (MuPDF
    // repairs what it can). An encrypted file opens locked: needs_password() stays true until
    // authenticate() succeeds, and every other query throws PasswordRequired meanwhile.
    static Document open(const QString& path);

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    bool needs_password() const;
    // Tries an opening password; true when it unlocks the document. The password that unlocks it
    // is kept, in memory only and wiped with the document, so a file written from the document can
    // be protected by it again; a wrong one is not kept.
    bool authenticate(const Secret& password);

    // The pages the file really holds. A page tree that lies about its size, repeats itself or
    // loops is read as the pages that can be reached, each once, in order, and MuPDF's page
    // numbers (render_page, and every page index of the engine) follow that reading. The tree is
    // read on the first query about pages, which throws engine::Error when it holds no readable
    // page.
    int page_count() const;
    // True when that reading is not the file's own tree (listings repeated, or a tree that lies
    // about its pages, rebuilt in memory): a copy of the file's bytes would keep the tree other
    // readers reject, so whatever is written from the document is written from that reading.
    bool page_tree_rewritten() const;
    // For a copy that only reads, opened (and unlocked) from the same file as a document whose
    // pages are read already: takes that document's pages by their object numbers
    // (page_object_numbers) instead of reading the page tree again, which for a long document
    // costs far more than the opening. Nothing when `numbers` is empty, or once the pages are read.
    void take_pages(const std::vector<int>& numbers);
    // For a copy that will be changed, opened (and unlocked) from the same file as a document whose
    // pages are read already: takes its pages by their object numbers (page_object_numbers) without
    // reading the page tree or loading every object first, so an edit of one page costs that page.
    // MuPDF's repair of a damaged file can then happen during the edit or its save, after the first
    // change: the save refuses to write what it dropped, and repaired_since_reading() tells the
    // caller to make the edit again on a copy read the usual way. Takes nothing, and gives false
    // (the first query then reads the tree the usual way), when `numbers` is empty, the pages are
    // read already, the document is locked or was repaired at opening, or the file's page tree
    // counts other pages than `numbers` holds (they were read from another file).
    bool take_pages_to_edit(const std::vector<int>& numbers);
    // True when MuPDF repaired the file after the pages were read or taken: what had been changed
    // by then is dropped, and the document is to be read anew. Throws PasswordRequired while locked.
    bool repaired_since_reading() const;
    // The first page, found by descending the page tree from its root (it is the page page_count()
    // counts first), before the tree is read; once it is, from that reading. Nothing when the
    // descent finds no page with an object number of its own, or the root claims no page (MuPDF
    // would then not draw it without the whole reading). Throws PasswordRequired while locked.
    std::optional<FirstPage> first_page() const;

    // The rectangle of every page in points, the page's rotation applied (MuPDF's page bounds),
    // read from the page tree without loading page contents: cheap even for thousands of pages.
    // Throws engine::Cancelled part-way once the work of the calling thread (WorkScope) is.
    std::vector<QRectF> page_bounds() const;

    // Renders one whole page at `scale` pixels per point: an RGB raster without alpha laid into a
    // Format_RGB888 image over its own stride, then deep-copied so the image owns its pixels.
    // Its size is raster_size(page bounds, scale). Bounded by page_work_budget() (OverBudget
    // past it); raising `cancel` stops it (Cancelled).
    QImage render_page(int index, double scale, const CancelFlag* cancel = nullptr) const;

private:
    friend pdf_document* detail::pdf_of(const Document& doc);
    friend const Secret& detail::unlocking_password(const Document& doc);
    friend detail::KeptObjects& detail::kept_pages(const Document& doc);
    friend detail::KeptObjects& detail::page_objects(Document& doc);
    friend bool detail::repaired_after_reading(const Document& doc);
    friend pdf_document* detail::opened_pdf_of(const Document& doc);
    struct Owners;
    explicit Document(std::unique_ptr<Owners> owners);
    // Throws PasswordRequired while locked; reads the page tree the first time it is needed.
    void require_readable() const;
    void read_page_tree() const;
    std::unique_ptr<Owners> owners_;
};

// The object numbers of the pages of `doc` as it reads them, for take_pages; empty when that
// reading is not the file's own tree (rewritten in memory) or a page has no number of its own.
std::vector<int> page_object_numbers(const Document& doc);

// The size in whole pixels of a page of `bounds` rendered at `scale`, under MuPDF's own rounding,
// so a page's image size is known before it is rendered.
QSize raster_size(const QRectF& bounds, double scale);

} // namespace engine
