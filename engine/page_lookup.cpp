/*
 * Measures one page through its own transform, and lends MuPDF a page number table built from the
 * kept pages for as long as a PagesByNumber lives. The table belongs to the shared pdf_document,
 * so only the object that built it drops it.
 */
#include "engine/page_lookup.h"

#include "engine/detail/document_access.h"
#include "engine/detail/page_tree.h"

namespace engine {

QRectF page_bounds_of(const Document& doc, int index) {
    fz_context* ctx = detail::context();
    pdf_obj* page = detail::page_object(doc, index);
    fz_rect rect = fz_empty_rect;
    detail::guarded(ctx, [&] {
        fz_rect mediabox;
        fz_matrix ctm;
        pdf_page_obj_transform(ctx, page, &mediabox, &ctm);
        rect = fz_transform_rect(mediabox, ctm);
    });
    return QRectF(QPointF(rect.x0, rect.y0), QPointF(rect.x1, rect.y1));
}

PagesByNumber::PagesByNumber(const Document& doc) : doc_(doc) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    if (pdf->fwd_page_map)
        return; // someone else's table
    detail::number_pages_from(ctx, pdf, detail::kept_pages(doc));
    // Stays false if no table came of it, so the destructor then has nothing to forget. A nested
    // instance also stays false and leaves the outer one's table in place.
    numbered_ = pdf->fwd_page_map != nullptr;
}

PagesByNumber::~PagesByNumber() {
    if (numbered_)
        detail::forget_page_numbers(detail::context(), detail::pdf_of(doc_));
}

} // namespace engine
