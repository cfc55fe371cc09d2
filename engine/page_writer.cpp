#include "engine/page_writer.h"

#include "engine/context.h"
#include "engine/document_access.h"
#include "engine/error.h"
#include "engine/save_access.h"

namespace engine {

namespace {

struct DropGraftMap {
    void operator()(pdf_graft_map* map) const noexcept { pdf_drop_graft_map(detail::context(), map); }
};
using GraftMapOwner = std::unique_ptr<pdf_graft_map, DropGraftMap>;

// Plain C under the caller's fz_try. What MuPDF's pdf_graft_mapped_page does, but appending
// straight to the root's Kids: pdf_insert_page finds the last page by walking the tree, which
// makes a long merge quadratic. Copies the page's own and inherited contents, resources, boxes
// and rotation through `map`, and nothing that refers to other pages.
void append_page(fz_context* ctx, pdf_graft_map* map, pdf_document* dst, pdf_obj* pages, pdf_obj* kids,
                 pdf_obj* page) {
    static pdf_obj* const copied[] = {PDF_NAME(Contents), PDF_NAME(Resources), PDF_NAME(MediaBox),
                                      PDF_NAME(CropBox),  PDF_NAME(BleedBox),  PDF_NAME(TrimBox),
                                      PDF_NAME(ArtBox),   PDF_NAME(Rotate),    PDF_NAME(UserUnit)};
    pdf_obj* dict = nullptr;
    pdf_obj* ref = nullptr;
    fz_var(dict);
    fz_var(ref);
    fz_try(ctx) {
        dict = pdf_new_dict(ctx, dst, 4);
        pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Page));
        for (pdf_obj* key : copied) {
            pdf_obj* value = pdf_dict_get_inheritable(ctx, page, key);
            if (value)
                pdf_dict_put_drop(ctx, dict, key, pdf_graft_mapped_object(ctx, map, value));
        }
        pdf_dict_put(ctx, dict, PDF_NAME(Parent), pages);
        ref = pdf_add_object(ctx, dst, dict);
        pdf_array_push(ctx, kids, ref);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

} // namespace

struct PageWriter::Owners {
    detail::DocumentOwner doc;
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

void PageWriter::add_pages(const Document& source, int first, int last) {
    // MuPDF's own count, which costs nothing; a page it counts but the tree lacks fails below.
    const int count = source.page_count();
    if (first < 0 || last < first || last >= count)
        throw Error(QString("pagine %1-%2 non presenti: il documento ha %3 pagine")
                        .arg(first + 1)
                        .arg(last + 1)
                        .arg(count)
                        .toStdString());
    fz_context* ctx = detail::context();
    pdf_obj* const* listed = detail::kept_pages(source).data(); // each page without a walk from the root
    pdf_document* dst = owners_->doc.get();

    pdf_graft_map* raw_map = nullptr;
    detail::guarded(ctx, [&] { raw_map = pdf_new_graft_map(ctx, dst); });
    const GraftMapOwner map(raw_map);

    // A failure part-way leaves the pages added so far; nothing reaches a file until write().
    int added = 0;
    try {
        detail::guarded(ctx, [&] {
            pdf_obj* pages = pdf_dict_getp(ctx, pdf_trailer(ctx, dst), "Root/Pages");
            pdf_obj* kids = pdf_dict_get(ctx, pages, PDF_NAME(Kids));
            for (int i = first; i <= last; ++i) {
                append_page(ctx, raw_map, dst, pages, kids, pdf_resolve_indirect(ctx, listed[i]));
                ++added;
            }
        });
    } catch (const Error&) {
        pages_ += added;
        set_count();
        throw;
    }
    pages_ += added;
    set_count();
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

void PageWriter::write(const QString& target, const SaveOptions& options) {
    if (pages_ == 0)
        throw Error("nessuna pagina da scrivere");
    detail::save_pdf(owners_->doc.get(), target, options);
}

} // namespace engine
