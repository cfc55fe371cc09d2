#include "engine/detail/covered_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::detail {

namespace {

struct Marks {
    const std::vector<fz_rect>* rects = nullptr;
};

// Pixel edges are compared within this share of a pixel: a mark that ends on an edge, as a
// mark drawn along a picture's grid does, covers no sliver of the next pixel through rounding.
constexpr float EDGE = 1e-3f;

// The pixels of a `w` × `h` picture drawn through `ctm` (the unit square onto the page) that
// `mark` covers, whole pixels touched included; empty when it covers none.
fz_irect covered(fz_matrix ctm, const fz_rect& mark, int w, int h) {
    const fz_rect unit = fz_transform_rect(mark, fz_invert_matrix(ctm));
    // The picture's first row is at the top of the unit square (v = 1).
    fz_irect r;
    r.x0 = std::max(0, int(std::floor(unit.x0 * float(w) + EDGE)));
    r.x1 = std::min(w, int(std::ceil(unit.x1 * float(w) - EDGE)));
    r.y0 = std::max(0, int(std::floor((1 - unit.y1) * float(h) + EDGE)));
    r.y1 = std::min(h, int(std::ceil((1 - unit.y0) * float(h) - EDGE)));
    return r;
}

// Plain C under MuPDF's fz_try of the filter: sets the pixels of `area` to black, whatever the
// pixmap's colours (additive ones at 0, CMYK's black ink full), opaque where it has alpha.
void blacken(fz_pixmap* pix, const fz_irect& area, bool subtractive) {
    const int n = pix->n;
    const int colours = n - pix->alpha;
    for (int y = area.y0; y < area.y1; ++y) {
        unsigned char* p = pix->samples + size_t(y) * size_t(pix->stride) + size_t(area.x0) * size_t(n);
        for (int x = area.x0; x < area.x1; ++x, p += n) {
            for (int c = 0; c < colours; ++c)
                p[c] = subtractive && c == 3 ? 255 : 0;
            if (pix->alpha)
                p[n - 1] = 255;
        }
    }
}

// The area of `mark` on a picture drawn through `ctm`; false when it covers none of it.
bool covered_area(fz_matrix ctm, const fz_rect& mark, const fz_image* image, fz_irect& area) {
    if (fz_is_empty_rect(fz_intersect_rect(fz_transform_rect(fz_unit_rect, ctm), mark)))
        return false;
    area = covered(ctm, mark, image->w, image->h);
    return area.x0 < area.x1 && area.y0 < area.y1;
}

// Called by MuPDF's content filter for each picture drawn, under its fz_try: owns nothing with a
// destructor, since an error unwinds it by longjmp.
fz_image* filter_picture(fz_context* ctx, void* opaque, fz_matrix ctm, const char* name, fz_image* image) {
    const std::vector<fz_rect>& marks = *static_cast<Marks*>(opaque)->rects;
    bool any = false;
    fz_irect area{};
    for (const fz_rect& mark : marks) {
        if (!covered_area(ctm, mark, image, area))
            continue;
        any = true;
        if (area.x0 == 0 && area.y0 == 0 && area.x1 == image->w && area.y1 == image->h)
            return nullptr; // nothing of it is left to show
    }
    // A picture the filter gets back unchanged is written as it was; MuPDF then takes no reference
    // from us, except for an inline picture, whose every result it drops.
    if (!any)
        return std::strcmp(name, "<inline>") == 0 ? fz_keep_image(ctx, image) : image;

    fz_pixmap* pix = fz_get_unscaled_pixmap_from_image(ctx, image);
    fz_pixmap* own = nullptr;
    fz_image* blanked = nullptr;
    fz_var(own);
    fz_try(ctx) {
        fz_colorspace* cs = pix->colorspace;
        // Pictures of other colours (indexed, separations, Lab) are blackened as RGB.
        if (cs && !fz_colorspace_is_gray(ctx, cs) && !fz_colorspace_is_rgb(ctx, cs) &&
            !fz_colorspace_is_cmyk(ctx, cs))
            own =
                fz_convert_pixmap(ctx, pix, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 1);
        else
            // The decoded picture may be the one MuPDF keeps in its store for every later use of
            // the same picture: blackened in place, another page drawing it would show this
            // page's black too, and its own copy would be made from it.
            own = fz_clone_pixmap(ctx, pix);
        const bool subtractive = own->colorspace && fz_colorspace_is_cmyk(ctx, own->colorspace);
        for (const fz_rect& mark : marks)
            if (covered_area(ctm, mark, image, area))
                blacken(own, area, subtractive);
        blanked = fz_new_image_from_pixmap(ctx, own, image->mask);
    }
    fz_always(ctx) {
        fz_drop_pixmap(ctx, own);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return blanked;
}

} // namespace

void blacken_covered_pixels(fz_context* ctx, pdf_document* doc, pdf_page* page,
                            const std::vector<fz_rect>& marks) {
    Marks state{&marks};
    pdf_filter_options filter{};
    filter.opaque = &state;
    filter.image_filter = filter_picture;
    filter.recurse = 1;
    filter.instance_forms = 1;
    filter.sanitize = 1;
    pdf_filter_page_contents(ctx, doc, page, &filter);
}

} // namespace engine::detail
