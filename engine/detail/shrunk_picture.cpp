#include "engine/detail/shrunk_picture.h"

#include "engine/detail/image_bombs.h"
#include "engine/detail/resample.h"
#include "engine/detail/warning_watch.h"
#include "engine/error.h"

#include <cstdint>
#include <vector>

namespace engine::detail {
namespace {

// Past this many samples a picture is not decoded at all: a 100,000 × 100,000 declaration in a
// few bytes would otherwise ask for gigabytes before anything else could refuse it.
constexpr long long MOST_SAMPLES = 1LL << 28;

// Plain C under the caller's fz_try: the picture decoded near `job`'s size, in grey or RGB.
fz_pixmap* decode_near(fz_context* ctx, pdf_document* pdf, const PictureJob& job, bool& refused) {
    pdf_obj* object = pdf_new_indirect(ctx, pdf, job.number, 0);
    fz_image* image = nullptr;
    fz_pixmap* pixmap = nullptr;
    fz_pixmap* converted = nullptr;
    fz_var(image);
    fz_var(pixmap);
    fz_var(converted);
    fz_try(ctx) {
        if (!pdf_is_stream(ctx, object) || pdf_dict_get_int(ctx, object, PDF_NAME(Width)) != job.width ||
            pdf_dict_get_int(ctx, object, PDF_NAME(Height)) != job.height) {
            refused = true;
        } else {
            image = pdf_load_image(ctx, pdf, object);
            int w = job.to_width;
            int h = job.to_height;
            pixmap = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, &w, &h);
            fz_colorspace* space = fz_pixmap_colorspace(ctx, pixmap);
            if (!space || fz_pixmap_alpha(ctx, pixmap) || fz_colorspace_is_device_n(ctx, space) ||
                fz_pixmap_width(ctx, pixmap) < job.to_width ||
                fz_pixmap_height(ctx, pixmap) < job.to_height) {
                refused = true;
            } else {
                fz_colorspace* target =
                    fz_colorspace_is_gray(ctx, space) ? fz_device_gray(ctx) : fz_device_rgb(ctx);
                if (space != target) {
                    converted =
                        fz_convert_pixmap(ctx, pixmap, target, nullptr, nullptr, fz_default_color_params, 0);
                    fz_drop_pixmap(ctx, pixmap);
                    pixmap = converted;
                    converted = nullptr;
                }
            }
        }
    }
    fz_always(ctx) {
        fz_drop_image(ctx, image);
        pdf_drop_obj(ctx, object);
    }
    fz_catch(ctx) {
        fz_drop_pixmap(ctx, converted);
        fz_drop_pixmap(ctx, pixmap);
        fz_rethrow(ctx);
    }
    if (refused) {
        fz_drop_pixmap(ctx, pixmap);
        return nullptr;
    }
    return pixmap;
}

// The picture decoded, grey or RGB without alpha; null when it is to be kept as it was.
PixmapOwner decode(fz_context* ctx, pdf_document* pdf, const PictureJob& job) {
    if (job.width <= 0 || job.height <= 0 || (long long)job.width * job.height > MOST_SAMPLES)
        return {};
    pdf_obj* object = nullptr;
    bool bomb = true;
    try {
        guarded(ctx, [&] { object = pdf_new_indirect(ctx, pdf, job.number, 0); });
        bomb = !picture_bomb_in(ctx, object).empty();
    } catch (const Error&) {
        bomb = true;
    }
    pdf_drop_obj(ctx, object);
    if (bomb)
        return {};
    fz_pixmap* pixmap = nullptr;
    bool refused = false;
    bool warned = false;
    {
        const WarningWatch watch(ctx, warned);
        try {
            guarded(ctx, [&] { pixmap = decode_near(ctx, pdf, job, refused); });
        } catch (const Error&) {
            return {};
        }
    }
    PixmapOwner owner(pixmap);
    // MuPDF decodes a truncated or damaged picture with a warning and paints what is missing
    // grey or black: written anew, that damage would become the picture.
    if (!pixmap || warned)
        return {};
    const int components = fz_pixmap_components(ctx, pixmap);
    if (components != 1 && components != 3)
        return {};
    return owner;
}

} // namespace

ShrunkPicture shrink_picture(fz_context* ctx, pdf_document* pdf, const PictureJob& job,
                             const QualityRange& quality) {
    PixmapOwner pixmap = decode(ctx, pdf, job);
    if (!pixmap)
        return {};
    // Read straight from MuPDF's samples: a copy would double what a large picture takes.
    const int width = fz_pixmap_width(ctx, pixmap.get());
    const int height = fz_pixmap_height(ctx, pixmap.get());
    const int components = fz_pixmap_components(ctx, pixmap.get());
    const std::ptrdiff_t stride = fz_pixmap_stride(ctx, pixmap.get());
    const unsigned char* samples = fz_pixmap_samples(ctx, pixmap.get());
    ShrunkPicture shrunk;
    shrunk.grey = components == 1;
    shrunk.width = job.to_width;
    shrunk.height = job.to_height;
    if (width == job.to_width && height == job.to_height) {
        shrunk.stream = jpeg_of_fidelity(samples, width, height, components, stride, quality);
    } else {
        const std::vector<std::uint8_t> resampled =
            lanczos_resample(samples, width, height, components, stride, job.to_width, job.to_height);
        pixmap.reset();
        shrunk.stream = jpeg_of_fidelity(resampled.data(), job.to_width, job.to_height, components,
                                         std::ptrdiff_t(job.to_width) * components, quality);
    }
    return shrunk;
}

} // namespace engine::detail
