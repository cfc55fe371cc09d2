#pragma once
// A new PDF made of pages copied from other documents, in the order they are added.

#include "engine/save.h"

#include <QString>

#include <memory>

namespace engine {

class Document;
class ReplacementFile;

class PageWriter {
public:
    // Starts an empty document. Throws engine::Error.
    PageWriter();
    PageWriter(PageWriter&&) noexcept;
    PageWriter& operator=(PageWriter&&) noexcept;
    ~PageWriter();

    // Appends pages `first` to `last` (0-based, inclusive) of `source`, in ascending order, with
    // their contents and resources copied in. The pages of one call share one map of what has been
    // copied, so fonts and images they share are written once. `source` may be closed afterwards.
    // Throws engine::Error for a page the source does not hold; the pages added before it stay.
    void add_pages(const Document& source, int first, int last);
    // Appends every page `source` holds (page_bounds().size(), so a tree that claims more pages
    // than it holds gives the pages it does hold).
    void add_all_pages(const Document& source);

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
