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
    const int held = int(source.page_bounds().size());
    if (first < 0 || last < first || last >= held)
        throw Error(QString("pagine %1-%2 non presenti: il documento ha %3 pagine")
                        .arg(first + 1)
                        .arg(last + 1)
                        .arg(held)
                        .toStdString());
    fz_context* ctx = detail::context();
    pdf_document* src = detail::pdf_of(source);
    pdf_document* dst = owners_->doc.get();

    pdf_graft_map* raw_map = nullptr;
    detail::guarded(ctx, [&] { raw_map = pdf_new_graft_map(ctx, dst); });
    const GraftMapOwner map(raw_map);

    // A failure part-way leaves the pages added so far; nothing reaches a file until write().
    int added = 0;
    try {
        detail::guarded(ctx, [&] {
            for (int i = first; i <= last; ++i) {
                pdf_graft_mapped_page(ctx, raw_map, -1, src, i);
                ++added;
            }
        });
    } catch (const Error&) {
        pages_ += added;
        throw;
    }
    pages_ += added;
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
