#pragma once
// A new PDF made of pages copied from other documents, in the order they are added, with what
// travels with them: their annotations and form fields, the bookmarks that lead to them, and the
// first source's document information and XMP metadata.

#include "engine/save.h"

#include <QString>

#include <memory>
#include <vector>

namespace engine {

class Document;
class ReplacementFile;

// A source's bookmarks read once, for the many writers of one file per page: each file then picks
// the entries that lead to its pages without reading them all again. Borrows from `source`, which
// must stay open while this lives. Throws engine::Error.
class SourceBookmarks {
public:
    explicit SourceBookmarks(const Document& source);
    SourceBookmarks(SourceBookmarks&&) noexcept;
    ~SourceBookmarks();

private:
    friend class PageWriter;
    struct Entries;
    std::unique_ptr<Entries> entries_;
    const Document* source_;
};

class PageWriter {
public:
    // Starts an empty document. Throws engine::Error.
    PageWriter();
    PageWriter(PageWriter&&) noexcept;
    PageWriter& operator=(PageWriter&&) noexcept;
    ~PageWriter();

    // Appends pages `first` to `last` (0-based, inclusive) of `source`, in ascending order, with
    // their contents and resources copied in. The pages of one call share one map of what has been
    // copied, so fonts and images they share are written once; every page added is a page object
    // of its own, also when the same page comes twice. With the pages come:
    // - their annotations; a link to a page of this call leads to its copy (its first, when it
    //   comes twice), a link to a page left out is dropped;
    // - their form fields, values and appearances, in the new file's form; a top-level field name
    //   that an earlier call's field holds already gets a suffix ("nome_2");
    // - the source's bookmarks that lead to these pages, after those of earlier calls;
    // - on the first call, the source's document information and XMP metadata.
    // A reference to an object the source does not hold is read as null. `source` may be closed
    // afterwards. Throws engine::Error for a page the source does not hold; the pages added before
    // it stay. `bookmarks`, when given, is the source's, read already. Throws engine::Cancelled
    // between slices of pages once the work of the calling thread (WorkScope) is cancelled.
    void add_pages(const Document& source, int first, int last, const SourceBookmarks* bookmarks = nullptr);
    // The same for the pages `pages` lists (0-based), in its order, all in one call: a link from
    // one of them to another leads to its copy, wherever the two stand in the source. Throws
    // engine::Error, before anything is added, for a page the source does not count.
    void add_page_list(const Document& source, const std::vector<int>& pages,
                       const SourceBookmarks* bookmarks = nullptr);
    // Appends every page `source` holds (page_bounds().size(), so a tree that claims more pages
    // than it holds gives the pages it does hold).
    void add_all_pages(const Document& source);
    // The same, under one new top-level bookmark titled `title` that leads to the first of the
    // pages: the source's own bookmarks are nested below it.
    void add_all_pages_under(const Document& source, const QString& title);

    int page_count() const { return pages_; }

    // Writes the pages added as one complete PDF to `target` through a ReplacementFile: `target`
    // may be one of the sources' own files. Throws engine::Error; the target is then untouched.
    void write(const QString& target, const SaveOptions& options = {});
    // The same into `out`, whose commit is left to the caller (several files that take their
    // names together). Throws engine::Error.
    void write(ReplacementFile& out, const SaveOptions& options = {});

private:
    void set_count();
    struct Owners;
    std::unique_ptr<Owners> owners_;
    int pages_ = 0;
};

} // namespace engine
