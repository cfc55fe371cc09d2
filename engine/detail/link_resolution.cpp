#include "engine/detail/link_resolution.h"

#include "engine/detail/destinations.h"

#include <QUrl>

namespace engine::detail {

namespace {

// MuPDF reads a destination whose page the document lacks as its nearest page (the first, for a
// page object that is no page): such a link would lead somewhere the file never meant.
bool page_missing(fz_context* ctx, pdf_document* doc, pdf_obj* dest) {
    pdf_obj* found = explicit_destination(ctx, doc, dest);
    if (!found)
        return true;
    pdf_obj* page = pdf_array_get(ctx, found, 0);
    if (pdf_is_int(ctx, page)) {
        const int n = pdf_to_int(ctx, page);
        return n < 0 || n >= pdf_count_pages(ctx, doc);
    }
    return pdf_lookup_page_number(ctx, doc, page) < 0;
}

// The page a destination names by its number (what another file's link would hold), or null.
pdf_obj* numbered_page(fz_context* ctx, pdf_document* doc, pdf_obj* dest, pdf_obj* const* pages, int count) {
    pdf_obj* found = explicit_destination(ctx, doc, dest);
    pdf_obj* page = pdf_array_get(ctx, found, 0);
    if (!pdf_is_int(ctx, page))
        return nullptr;
    const int n = pdf_to_int(ctx, page);
    return n >= 0 && n < count ? pdf_resolve_indirect(ctx, pages[n]) : nullptr;
}

// MuPDF's reading of a destination, without the reference its page lookup keeps for ever.
char* parse_dest(fz_context* ctx, pdf_document* doc, pdf_obj* dest, pdf_obj* const* pages, int count) {
    pdf_obj* numbered = numbered_page(ctx, doc, dest, pages, count);
    const int before = numbered ? pdf_obj_refs(ctx, numbered) : 0;
    char* uri = pdf_parse_link_dest(ctx, doc, dest);
    if (numbered && pdf_obj_refs(ctx, numbered) == before + 1)
        pdf_drop_obj(ctx, numbered);
    return uri;
}

} // namespace

PageNumbersWhileReading::PageNumbersWhileReading(fz_context* ctx, pdf_document* doc, const KeptObjects& pages)
    : ctx_(ctx), doc_(doc) {
    if (doc->fwd_page_map)
        return; // someone else's table
    number_pages_from(ctx, doc, pages);
    own_ = doc->fwd_page_map != nullptr;
}

PageNumbersWhileReading::~PageNumbersWhileReading() {
    if (own_)
        forget_page_numbers(ctx_, doc_);
}

void resolve_item(fz_context* ctx, pdf_document* doc, pdf_obj* item, int page_index, pdf_obj* const* pages,
                  int count, RawTarget* out) {
    // The same reading as MuPDF's own list of links: /Dest, else /A, else the mouse-up or
    // mouse-down additional action.
    pdf_obj* dest = pdf_dict_get(ctx, item, PDF_NAME(Dest));
    if (dest) {
        out->uri = parse_dest(ctx, doc, dest, pages, count);
    } else {
        pdf_obj* action = pdf_dict_get(ctx, item, PDF_NAME(A));
        if (!action)
            action = pdf_dict_geta(ctx, pdf_dict_get(ctx, item, PDF_NAME(AA)), PDF_NAME(U), PDF_NAME(D));
        pdf_obj* kind = pdf_dict_get(ctx, action, PDF_NAME(S));
        out->launch = pdf_name_eq(ctx, kind, PDF_NAME(Launch));
        // A JavaScript action reads as nothing: no script of a document is ever run.
        if (pdf_name_eq(ctx, kind, PDF_NAME(GoTo))) {
            dest = pdf_dict_get(ctx, action, PDF_NAME(D));
            out->uri = parse_dest(ctx, doc, dest, pages, count);
        } else {
            out->uri = pdf_parse_link_action(ctx, doc, action, page_index);
        }
    }
    if (!out->uri || out->launch || fz_is_external_link(ctx, out->uri))
        return;
    if (dest && page_missing(ctx, doc, dest)) {
        out->no_page = true;
        return;
    }
    // What fz_resolve_link_dest does, the page reached through the kept page objects.
    const fz_link_dest place = pdf_parse_link_uri(ctx, out->uri);
    out->page = place.loc.page;
    if (out->page < 0 || out->page >= count) {
        out->page = -1;
        return;
    }
    fz_rect box;
    fz_matrix ctm;
    pdf_page_obj_transform(ctx, pdf_resolve_indirect(ctx, pages[out->page]), &box, &ctm);
    out->page_box = fz_transform_rect(box, ctm);
    // Kept on the page, as MuPDF keeps it; NaN stays NaN.
    out->x = fz_clamp(place.x, out->page_box.x0, out->page_box.x1);
    out->y = fz_clamp(place.y, out->page_box.y0, out->page_box.y1);
}

LinkTarget target_of(const RawTarget& raw) {
    LinkTarget target;
    if (!raw.uri)
        return target;
    const QString address = QString::fromUtf8(raw.uri);
    if (address.startsWith('#')) {
        if (raw.no_page || raw.page < 0 || raw.launch)
            return target;
        target.kind = LinkTarget::Kind::Page;
        target.page = raw.page;
        // NaN stays NaN: the destination keeps that coordinate as it was.
        target.place = QPointF(raw.x - raw.page_box.x0, raw.y - raw.page_box.y0);
        return target;
    }
    target.address = address;
    const int colon = address.indexOf(':');
    const QString scheme = colon > 0 ? address.left(colon).toLower() : QString();
    if (raw.launch || scheme == "file" || scheme.isEmpty())
        target.kind = LinkTarget::Kind::File;
    else if (scheme == "http" || scheme == "https" || scheme == "ftp")
        target.kind = LinkTarget::Kind::Web;
    else if (scheme == "mailto")
        target.kind = LinkTarget::Kind::Mail;
    else
        target.kind = LinkTarget::Kind::Other;
    return target;
}

} // namespace engine::detail
