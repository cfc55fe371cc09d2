#include "engine/page_writer.h"

#include "engine/detail/context.h"
#include "engine/detail/document_access.h"
#include "engine/detail/kept_annotations.h"
#include "engine/detail/kept_form.h"
#include "engine/detail/kept_outline.h"
#include "engine/detail/object_copier.h"
#include "engine/detail/outline_nesting.h"
#include "engine/detail/save_access.h"
#include "engine/error.h"
#include "engine/work_progress.h"

#include <algorithm>
#include <exception>
#include <set>
#include <string>
#include <vector>

namespace engine {

namespace {

// Pages copied between two looks at whether the work was cancelled.
constexpr int PAGES_PER_SLICE = 512;

// One listing of a source page in the new document.
struct Listing {
    pdf_obj* page = nullptr; // the source's page object, borrowed
    int copy_num = 0;        // the new page object: one of its own for every listing
};

// Plain C under the caller's fz_try. Appends an empty page straight to the root's Kids:
// pdf_insert_page finds the last page by walking the tree, which makes a long merge quadratic.
// The first listing of a source page is the one links and bookmarks to it lead to.
void append_page(fz_context* ctx, detail::ObjectCopier& copier, pdf_obj* pages, pdf_obj* kids, pdf_obj* page,
                 Listing* listing) {
    pdf_document* dst = copier.target();
    pdf_obj* dict = nullptr;
    pdf_obj* ref = nullptr;
    fz_var(dict);
    fz_var(ref);
    fz_try(ctx) {
        dict = pdf_new_dict(ctx, dst, 4);
        pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Page));
        pdf_dict_put(ctx, dict, PDF_NAME(Parent), pages);
        ref = pdf_new_indirect(ctx, dst, copier.new_object(), 0);
        pdf_update_object(ctx, dst, pdf_to_num(ctx, ref), dict);
        pdf_array_push(ctx, kids, ref);
        listing->page = page;
        listing->copy_num = pdf_to_num(ctx, ref);
        const int num = pdf_to_num(ctx, page);
        if (pdf_is_indirect(ctx, page) && copier.mapped(num) == 0)
            copier.seed(num, listing->copy_num);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

// Plain C under the caller's fz_try. Gives a listed page its own and inherited contents,
// resources, boxes and rotation, and its annotations, whose top-level form fields go onto `roots`.
// While it is copied, the page's own reference means this listing, so its annotations name it.
void fill_page(fz_context* ctx, detail::ObjectCopier& copier, const Listing& listing, pdf_obj* roots) {
    // What draws the page and how it is shown; /Group (the transparency group the page is
    // composited in) and /Tabs (its fields' tab order) too.
    static pdf_obj* const copied[] = {
        PDF_NAME(Contents), PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox),  PDF_NAME(BleedBox),
        PDF_NAME(TrimBox),  PDF_NAME(ArtBox),    PDF_NAME(Rotate),   PDF_NAME(UserUnit), PDF_NAME(Group)};
    pdf_document* dst = copier.target();
    pdf_obj* ref = pdf_new_indirect(ctx, dst, listing.copy_num, 0);
    const int num = pdf_is_indirect(ctx, listing.page) ? pdf_to_num(ctx, listing.page) : 0;
    const int first_listing = num > 0 ? copier.seed(num, listing.copy_num) : 0;
    fz_try(ctx) {
        pdf_obj* copy = pdf_resolve_indirect(ctx, ref);
        for (pdf_obj* key : copied) {
            pdf_obj* value = pdf_dict_get_inheritable(ctx, listing.page, key);
            if (value)
                pdf_dict_put_drop(ctx, copy, key, copier.copy(value));
        }
        if (pdf_obj* tabs = pdf_dict_gets(ctx, listing.page, "Tabs"))
            pdf_dict_puts_drop(ctx, copy, "Tabs", copier.copy(tabs));
        detail::copy_annotations(ctx, copier, listing.page, copy, ref, roots);
        copier.finish();
        // A content stream that is not there draws nothing: it leaves the array rather than stand
        // in it as null, which readers warn about. Only now: until the copier has finished, every
        // stream the array names is an object still empty, null to look at.
        pdf_obj* contents = pdf_dict_get(ctx, copy, PDF_NAME(Contents));
        for (int i = pdf_array_len(ctx, contents); i-- > 0;)
            if (pdf_is_null(ctx, pdf_array_get(ctx, contents, i)))
                pdf_array_delete(ctx, contents, i);
        if (num > 0)
            copier.seed(num, first_listing);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, ref);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

struct DropObject {
    void operator()(pdf_obj* obj) const noexcept { pdf_drop_obj(detail::context(), obj); }
};

} // namespace

struct SourceBookmarks::Entries {
    std::vector<detail::OutlineEntry> outline;
};

SourceBookmarks::SourceBookmarks(const Document& source)
    : entries_(std::make_unique<Entries>()), source_(&source) {
    entries_->outline = detail::read_outline(detail::context(), detail::pdf_of(source));
}

SourceBookmarks::SourceBookmarks(SourceBookmarks&&) noexcept = default;
SourceBookmarks::~SourceBookmarks() = default;

struct PageWriter::Owners {
    detail::DocumentOwner doc;
    // The top-level names of the form fields written so far, so a later source's clash is renamed.
    std::set<std::string> field_names;
    bool metadata_copied = false;
};

PageWriter::PageWriter() : owners_(std::make_unique<Owners>()) {
    fz_context* ctx = detail::context();
    pdf_document* doc = nullptr;
    detail::guarded(ctx, [&] { doc = pdf_create_document(ctx); });
    owners_->doc.reset(doc);
}

PageWriter::PageWriter(PageWriter&&) noexcept = default;
PageWriter& PageWriter::operator=(PageWriter&&) noexcept = default;
PageWriter::~PageWriter() = default;

void PageWriter::add_pages(const Document& source, int first, int last, const SourceBookmarks* bookmarks) {
    // MuPDF's own count, which costs nothing; a page it counts but the tree lacks fails below.
    const int count = source.page_count();
    if (first < 0 || last < first || last >= count)
        throw Error(QString("pagine %1-%2 non presenti: il documento ha %3 pagine")
                        .arg(first + 1)
                        .arg(last + 1)
                        .arg(count)
                        .toStdString());
    std::vector<int> pages(size_t(last - first + 1));
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i] = first + int(i);
    add_page_list(source, pages, bookmarks);
}

void PageWriter::add_page_list(const Document& source, const std::vector<int>& pages,
                               const SourceBookmarks* bookmarks) {
    const int count = source.page_count();
    for (int index : pages)
        if (index < 0 || index >= count)
            throw Error(QString("pagina %1 non presente: il documento ha %2 pagine")
                            .arg(index + 1)
                            .arg(count)
                            .toStdString());
    fz_context* ctx = detail::context();
    pdf_document* src = detail::pdf_of(source);
    pdf_obj* const* kept = detail::kept_pages(source).data(); // each page without a walk from the root
    pdf_document* dst = owners_->doc.get();

    // One copier per call: what this call's pages share is written once, and every call's pages
    // are pages of their own, even when the same source comes again.
    detail::ObjectCopier copier(ctx, src, dst);
    pdf_obj* raw_roots = nullptr;
    detail::guarded(ctx, [&] {
        copier.start();
        raw_roots = pdf_new_array(ctx, dst, 4);
    });
    const std::unique_ptr<pdf_obj, DropObject> roots(raw_roots);

    // Every page is listed first, so a link on one page to a later one finds its copy. A failure
    // part-way keeps the pages listed before it; nothing reaches a file until write().
    std::vector<Listing> listings(pages.size());
    size_t listed = 0;
    std::exception_ptr failure;
    // A long run of pages goes in slices, so "Annulla" (WorkScope) stops it between two of them.
    const engine::WorkProgress& work = WorkScope::current();
    const size_t total = pages.size();
    try {
        for (size_t from = 0; from < total; from += PAGES_PER_SLICE) {
            work.check();
            const size_t to = std::min(total, from + PAGES_PER_SLICE);
            detail::guarded(ctx, [&] {
                pdf_obj* tree = pdf_dict_getp(ctx, pdf_trailer(ctx, dst), "Root/Pages");
                pdf_obj* kids = pdf_dict_get(ctx, tree, PDF_NAME(Kids));
                for (size_t i = from; i < to; ++i) {
                    append_page(ctx, copier, tree, kids, kept[pages[i]], &listings[listed]);
                    ++listed;
                }
            });
        }
    } catch (const Cancelled&) {
        throw;
    } catch (const Error&) {
        failure = std::current_exception();
    }
    listings.resize(listed);
    pages_ += int(listed);
    set_count();

    for (size_t i = 0; i < listings.size(); ++i) {
        if (i % PAGES_PER_SLICE == 0)
            work.check();
        detail::guarded(ctx, [&] { fill_page(ctx, copier, listings[i], roots.get()); });
    }
    detail::copy_form(ctx, copier, roots.get(), owners_->field_names);
    if (bookmarks && bookmarks->source_ == &source)
        detail::copy_outline(ctx, copier, bookmarks->entries_->outline);
    else
        detail::copy_outline(ctx, copier, detail::read_outline(ctx, src));
    if (!owners_->metadata_copied) {
        // The document information and XMP metadata of the first source describe the new file.
        detail::guarded(ctx, [&] {
            pdf_obj* info = pdf_dict_get(ctx, pdf_trailer(ctx, src), PDF_NAME(Info));
            if (pdf_is_dict(ctx, info))
                pdf_dict_put_drop(ctx, pdf_trailer(ctx, dst), PDF_NAME(Info), copier.copy(info));
            pdf_obj* metadata = pdf_dict_getp(ctx, pdf_trailer(ctx, src), "Root/Metadata");
            if (pdf_is_stream(ctx, metadata))
                pdf_dict_put_drop(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, dst), PDF_NAME(Root)),
                                  PDF_NAME(Metadata), copier.copy(metadata));
            copier.finish();
        });
        owners_->metadata_copied = true;
    }
    if (failure)
        std::rethrow_exception(failure);
}

void PageWriter::set_count() {
    fz_context* ctx = detail::context();
    pdf_document* dst = owners_->doc.get();
    const int count = pages_;
    detail::guarded(ctx, [&] {
        pdf_dict_put_int(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, dst), "Root/Pages"), PDF_NAME(Count),
                         count);
    });
}

void PageWriter::add_all_pages(const Document& source) {
    add_pages(source, 0, int(source.page_bounds().size()) - 1);
}

void PageWriter::add_all_pages_under(const Document& source, const QString& title) {
    fz_context* ctx = detail::context();
    pdf_document* dst = owners_->doc.get();
    const int entries = detail::top_outline_entries(ctx, dst);
    const int first = pages_;
    add_all_pages(source);
    if (pages_ == first)
        return;
    pdf_obj* page = nullptr;
    detail::guarded(ctx, [&] {
        page = pdf_array_get(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, dst), "Root/Pages/Kids"), first);
    });
    detail::nest_outline_under(ctx, dst, entries, title, page);
}

void PageWriter::write(const QString& target, const SaveOptions& options) {
    if (pages_ == 0)
        throw Error("nessuna pagina da scrivere");
    detail::save_pdf(owners_->doc.get(), target, options);
}

void PageWriter::write(ReplacementFile& out, const SaveOptions& options) {
    if (pages_ == 0)
        throw Error("nessuna pagina da scrivere");
    detail::write_checked(owners_->doc.get(), nullptr, out, options);
}

} // namespace engine
