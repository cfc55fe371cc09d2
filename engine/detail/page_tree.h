#pragma once
// Private to engine/: the page tree as the file really holds it, whatever it claims.
//
// A damaged or hostile file can claim billions of pages in /Count, point a /Kids entry back at an
// ancestor, share one subtree between two parents, or list objects that are no pages. MuPDF numbers
// pages by trusting the /Count entries, so on such a tree its page numbers reach pages that do not
// exist and miss pages that do. The scan below finds the pages that can be reached, in order,
// walking each intermediate node once, with memory in proportion to the objects it visits; a page
// object that the tree lists more than once is a page at every listing (as other readers show it)
// and is given a copy of its own at each listing after the first, so that no edit of one page
// shows on another and no save can fold them back into one. Where MuPDF's own numbering would not
// give exactly those pages, the tree is rebuilt in memory as one flat level that does.

#include "engine/detail/context.h"

#include <vector>

namespace engine::detail {

// References to MuPDF objects, each kept once and dropped with the owner.
class KeptObjects {
public:
    KeptObjects() = default;
    ~KeptObjects();
    KeptObjects(const KeptObjects&) = delete;
    KeptObjects& operator=(const KeptObjects&) = delete;
    KeptObjects(KeptObjects&& other) noexcept : ctx_(other.ctx_), objects_(std::move(other.objects_)) {}
    KeptObjects& operator=(KeptObjects&& other) noexcept {
        KeptObjects dropped(std::move(*this));
        ctx_ = other.ctx_;
        objects_ = std::move(other.objects_);
        return *this;
    }

    // Takes a new reference to `obj` (kept until the owner goes).
    void keep(fz_context* ctx, pdf_obj* obj);
    size_t size() const { return objects_.size(); }
    pdf_obj* operator[](size_t i) const { return objects_[i]; }
    pdf_obj* const* data() const { return objects_.data(); }
    // For replacing a kept object in place: the one replaced is dropped by whoever replaces it.
    pdf_obj** mutable_data() { return objects_.data(); }

private:
    // The context they were kept under: a render session's own context drops its own.
    fz_context* ctx_ = nullptr;
    std::vector<pdf_obj*> objects_;
};

// Scans the tree, gives each repeated listing a page object of its own and, where MuPDF's
// numbering disagrees with the tree, rebuilds it as one level holding the pages found (inherited
// attributes copied onto each page first). Gives the pages found, in the order MuPDF's page
// numbers then follow too. Throws engine::Cancelled, nothing changed, when the work of the
// calling thread (WorkScope) is cancelled during the scan. `rewritten`, when given, is set to
// whether the tree in memory was changed from the file's (repeats separated or the tree rebuilt).
// With `shed` (a document that only reads), the page objects read are dropped from MuPDF's cache
// every few thousand pages (shed_loaded_objects), so a long tree costs memory for its nodes only.
KeptObjects normalize_page_tree(fz_context* ctx, pdf_document* doc, bool* rewritten = nullptr,
                                bool shed = false);

// Drops from `doc`'s cache the objects loaded that nothing else holds (they are read from the file
// again when next needed), so reading every page of a long document keeps a few thousand pages in
// memory, not all of them. Only for a document that only reads, none of whose objects were loaded
// for a save's sake (engine/detail/repair_first.h): nothing is dropped once anything in it has changed.
void shed_loaded_objects(fz_context* ctx, pdf_document* doc);

// The first page listing the scan of normalize_page_tree reaches, found by descending the tree
// from its root without walking the rest of it, and without changing anything; none when the
// descent finds no page (a tree only the whole scan, or its repair of the file, makes sense of).
KeptObjects first_page_listing(fz_context* ctx, pdf_document* doc);

// The pages another copy of the same file found (normalize_page_tree), named by their object
// numbers: a copy that only reads takes them instead of scanning the tree again.
KeptObjects pages_by_number(fz_context* ctx, pdf_document* doc, const std::vector<int>& numbers);
// The object numbers of `pages`, for pages_by_number; empty when a page has no number of its own.
std::vector<int> numbers_of(fz_context* ctx, const KeptObjects& pages);

} // namespace engine::detail

namespace engine::detail {

// Makes MuPDF find page `i` by its number at once, from `pages` (the kept pages of `doc`), instead
// of walking the tree from its root for every page it loads: the same table MuPDF builds for itself
// when asked to. Does nothing when the table is there already, or when a page is a direct object
// (which has no number to put in it). Throws engine::Error when memory runs out.
void number_pages_from(fz_context* ctx, pdf_document* doc, const KeptObjects& pages);

// Drops that table, for a change that renumbers objects; the next number_pages_from builds it anew.
void forget_page_numbers(fz_context* ctx, pdf_document* doc);

// Plain C under the caller's fz_try: loads page `index` of `doc` through that table; `listed` is
// the page's kept object. Found through the table, MuPDF 1.21 takes a reference to the page object
// on top of the one the page keeps and never drops it: the extra one is dropped here, so the page
// object is freed with its document.
fz_page* load_numbered_page(fz_context* ctx, pdf_document* doc, pdf_obj* listed, int index);

// Plain C under the caller's fz_try: makes `pages` the document's whole page tree, one level deep
// (a new /Pages node, each page's /Parent set to it). The pages already carry what they inherited.
void write_flat_tree(fz_context* ctx, pdf_document* doc, pdf_obj* const* pages, int count);

} // namespace engine::detail
