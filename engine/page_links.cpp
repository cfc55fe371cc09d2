#include "engine/link_target.h"

#include "engine/detail/context.h"
#include "engine/detail/document_access.h"
#include "engine/detail/link_resolution.h"
#include "engine/detail/page_tree.h"

#include <algorithm>

namespace engine {

using detail::context;
using detail::guarded;

namespace {

// A page holding more links than this is hostile; the first ones are enough to read it by.
constexpr int MAX_LINKS = 10000;

// Reads entry `i` of a page's /Annots: `link` says whether it is a link, `rect` its area in the
// page as shown. True when MuPDF failed on it: a damaged annotation is no link, the others still
// are. Kept out of the page's loop, so no variable of the loop lives across the setjmp.
bool read_link(fz_context* ctx, pdf_document* pdf, pdf_obj* annots, int i, fz_matrix ctm, int index,
               pdf_obj* const* pages, int page_count, fz_rect& rect, bool& link, detail::RawTarget& raw) {
    fz_try(ctx) {
        pdf_obj* annot = pdf_array_get(ctx, annots, i);
        pdf_obj* area = pdf_dict_get(ctx, annot, PDF_NAME(Rect));
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Link)) && area) {
            link = true;
            rect = fz_transform_rect(pdf_to_rect(ctx, area), ctm);
            detail::resolve_item(ctx, pdf, annot, index, pages, page_count, &raw);
        }
    }
    fz_catch(ctx) {
        return true;
    }
    return false;
}

} // namespace

std::vector<PageLink> page_links(const Document& doc, int index) {
    fz_context* ctx = context();
    pdf_document* pdf = detail::pdf_of(doc);
    pdf_obj* page = detail::page_object(doc, index);
    const detail::KeptObjects& kept = detail::kept_pages(doc);
    const detail::PageNumbersWhileReading numbers(ctx, pdf, kept);
    pdf_obj* const* pages = kept.data();
    const int page_count = int(kept.size());
    pdf_obj* annots = nullptr;
    int count = 0;
    fz_matrix ctm = fz_identity;
    fz_rect bounds = fz_empty_rect;
    guarded(ctx, [&] {
        fz_rect mediabox;
        annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        count = pdf_array_len(ctx, annots);
        pdf_page_obj_transform(ctx, page, &mediabox, &ctm);
        bounds = fz_transform_rect(mediabox, ctm);
    });
    // MuPDF's own list of links (fz_load_links) loads the whole page and sends a link to a page
    // the document lacks to its first page; the annotations are read here the way it reads them,
    // each through MuPDF's reading of destinations and actions.
    std::vector<PageLink> links;
    for (int i = 0; i < std::min(count, MAX_LINKS); ++i) {
        detail::RawTarget raw;
        fz_rect rect = fz_empty_rect;
        bool link = false;
        const bool failed = read_link(ctx, pdf, annots, i, ctm, index, pages, page_count, rect, link, raw);
        if (link && !failed) {
            LinkTarget target = detail::target_of(raw);
            if (target.kind != LinkTarget::Kind::None)
                links.push_back(PageLink{QRectF(QPointF(rect.x0 - bounds.x0, rect.y0 - bounds.y0),
                                                QPointF(rect.x1 - bounds.x0, rect.y1 - bounds.y0)),
                                         std::move(target)});
        }
        fz_free(ctx, raw.uri);
    }
    return links;
}

} // namespace engine
