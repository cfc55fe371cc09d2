#include "engine/page_boxes.h"

#include "engine/detail/context.h"
#include "engine/detail/document_access.h"
#include "engine/detail/image_bombs.h"
#include "engine/detail/readable_run.h"
#include "engine/detail/work_cookie.h"
#include "engine/error.h"

namespace engine {

namespace {

PageBox from_rect(fz_rect r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

// MuPDF's own reading of the two boxes (pdf_page_transform_box), so the area is the one every
// page index of the engine shows.
fz_rect shown_rect(fz_context* ctx, pdf_obj* page) {
    fz_rect media{};
    detail::guarded(ctx, [&] {
        media = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)));
        if (fz_is_empty_rect(media))
            media = fz_make_rect(0, 0, 612, 792);
        pdf_obj* crop_obj = pdf_dict_get_inheritable(ctx, page, PDF_NAME(CropBox));
        if (pdf_is_array(ctx, crop_obj)) {
            const fz_rect crop = pdf_to_rect(ctx, crop_obj);
            const fz_rect both = fz_intersect_rect(media, crop);
            if (!fz_is_empty_rect(both))
                media = both;
        }
    });
    return media;
}

} // namespace

PageBox visible_box(const Document& doc, int index) {
    fz_context* ctx = detail::context();
    return from_rect(shown_rect(ctx, detail::page_object(doc, index)));
}

void set_crop_box(Document& doc, int index, const PageBox& box) {
    if (box.empty())
        throw Error("il ritaglio non lascia nulla della pagina");
    fz_context* ctx = detail::context();
    pdf_obj* page = detail::page_object(doc, index);
    const fz_rect rect = fz_make_rect(float(box.x0), float(box.y0), float(box.x1), float(box.y1));
    detail::guarded(ctx, [&] { pdf_dict_put_rect(ctx, page, PDF_NAME(CropBox), rect); });
}

PageBox drawn_box(const Document& doc, int index, const CancelFlag* cancel) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    const fz_rect shown = shown_rect(ctx, detail::page_object(doc, index));
    fz_page* raw_page = nullptr;
    detail::guarded(ctx, [&] { raw_page = fz_load_page(ctx, &pdf->super, index); });
    const detail::PageOwner page(raw_page);
    detail::refuse_picture_bombs(ctx, page.get());
    fz_rect drawn = fz_empty_rect;
    fz_device* device = nullptr;
    detail::WorkCookie cookie(page_work_budget(), cancel);
    fz_cookie* raw_cookie = cookie.get();
    try {
        cookie.run(ctx, [&] {
            // Run back into the page's own space: the page's transform undone.
            fz_rect ignored{};
            fz_matrix page_ctm = fz_identity;
            pdf_page_transform(ctx, reinterpret_cast<pdf_page*>(page.get()), &ignored, &page_ctm);
            device = fz_new_bbox_device(ctx, &drawn);
            detail::run_readable_page(ctx, page.get(), device, fz_invert_matrix(page_ctm), raw_cookie);
            fz_close_device(ctx, device);
        });
    } catch (...) {
        fz_drop_device(ctx, device);
        throw;
    }
    fz_drop_device(ctx, device);
    const fz_rect within = fz_intersect_rect(drawn, shown);
    return fz_is_empty_rect(within) ? PageBox{} : from_rect(within);
}

} // namespace engine
