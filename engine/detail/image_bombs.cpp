#include "engine/detail/image_bombs.h"

#include "engine/work_budget.h"

#include <mupdf/pdf.h>

#include <algorithm>
#include <string>
#include <vector>

namespace engine::detail {

namespace {

// Enough of a picture's stream to hold the headers that say its size.
constexpr size_t HEADER_BYTES = 1 << 16;
// Forms walked at most through a page's resources, and how deep; a page past them is drawn
// under the work's budget as any other.
constexpr size_t MOST_FORMS = 1024;
constexpr int MOST_DEPTH = 32;
constexpr int MOST_SEGMENTS = 4096;

struct Largest {
    double bytes = 0;
    double width = 0;
    double height = 0;
};

void consider(Largest* largest, double width, double height, double bytes_per_pixel) {
    const double bytes = width * height * bytes_per_pixel;
    if (bytes > largest->bytes)
        *largest = Largest{bytes, width, height};
}

double be32(const unsigned char* p) {
    return double((unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | unsigned(p[3]));
}

// A JPEG 2000 codestream's size (SIZ, right after its start), as a bare codestream or inside a
// JP2 file: OpenJPEG holds four bytes for every sample of every component.
void measure_jpx(const unsigned char* data, size_t length, Largest* largest) {
    for (size_t i = 0; i + 42 <= length; ++i) {
        if (data[i] != 0xFF || data[i + 1] != 0x4F || data[i + 2] != 0xFF || data[i + 3] != 0x51)
            continue;
        const unsigned char* siz = data + i + 4; // Lsiz, Rsiz, Xsiz, Ysiz, XOsiz, YOsiz, ...
        const double width = be32(siz + 4) - be32(siz + 12);
        const double height = be32(siz + 8) - be32(siz + 16);
        const double components = double((unsigned(siz[36]) << 8) | unsigned(siz[37]));
        if (width > 0 && height > 0)
            consider(largest, width, height, 4 * (components > 0 ? components : 1));
        return;
    }
}

// The sizes a JBIG2 stream embedded in a PDF (segments without a file header) gives its page and
// its regions, which jbig2dec allocates as they say; MuPDF then spreads the page to a byte a pixel.
void measure_jbig2(const unsigned char* data, size_t length, Largest* largest) {
    size_t at = 0;
    for (int segment = 0; segment < MOST_SEGMENTS && at + 6 <= length; ++segment) {
        const double number = be32(data + at);
        const unsigned flags = data[at + 4];
        const unsigned type = flags & 0x3F;
        at += 5;
        unsigned referred = data[at] >> 5;
        if (referred == 7) {
            if (at + 4 > length)
                return;
            referred = unsigned(be32(data + at)) & 0x1FFFFFFF;
            at += 4 + (referred + 1 + 7) / 8;
        } else {
            at += 1;
        }
        const size_t reference_size = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
        at += size_t(referred) * reference_size;
        at += (flags & 0x40) ? 4 : 1; // the page it belongs to
        if (at + 4 > length)
            return;
        const double data_length = be32(data + at);
        at += 4;
        // A page's information, and the regions (text, halftone, generic, refinement) that begin
        // with their own size.
        const bool region = type == 4 || type == 6 || type == 7 || type == 20 || type == 22 || type == 23 ||
                            type == 36 || type == 38 || type == 39 || type == 40 || type == 42 || type == 43;
        if ((type == 48 || region) && at + 8 <= length) {
            const double width = be32(data + at);
            double height = be32(data + at + 4);
            if (type == 48 && height == 0xFFFFFFFF)
                height = 0; // striped, of a height told later: its stripes are measured as regions
            consider(largest, width, height, 1);
        }
        if (data_length == 0xFFFFFFFF)
            return; // of a length told only at its end: what follows cannot be found
        at += size_t(data_length);
    }
}

bool is_jbig2(fz_context* ctx, pdf_obj* image) {
    pdf_obj* filter = pdf_dict_geta(ctx, image, PDF_NAME(Filter), PDF_NAME(F));
    if (pdf_is_array(ctx, filter))
        return pdf_array_len(ctx, filter) == 1 &&
               pdf_name_eq(ctx, pdf_array_get(ctx, filter, 0), PDF_NAME(JBIG2Decode));
    return pdf_name_eq(ctx, filter, PDF_NAME(JBIG2Decode));
}

// Plain C under the caller's fz_try. `image` may be any stream: a page's content stream or a form's,
// when its filter is a picture's, is decoded as that picture.
void measure_picture(fz_context* ctx, pdf_obj* image, unsigned char* buffer, Largest* largest) {
    const bool jpx = pdf_is_jpx_image(ctx, image);
    const bool jbig2 = !jpx && is_jbig2(ctx, image);
    if (!jpx && !jbig2)
        return;
    const double width = pdf_to_int(ctx, pdf_dict_geta(ctx, image, PDF_NAME(Width), PDF_NAME(W)));
    const double height = pdf_to_int(ctx, pdf_dict_geta(ctx, image, PDF_NAME(Height), PDF_NAME(H)));
    if (width > 0 && height > 0)
        consider(largest, width, height, jpx ? 4 : 1);
    if (!pdf_is_stream(ctx, image))
        return;
    // The JPEG 2000 data with the filters before it undone (MuPDF leaves JPXDecode to the picture's
    // loader); the JBIG2 data as stored, since its filter would decode it.
    fz_stream* stream = jpx ? pdf_open_stream(ctx, image) : pdf_open_raw_stream(ctx, image);
    size_t length = 0;
    fz_try(ctx) {
        length = fz_read(ctx, stream, buffer, HEADER_BYTES);
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    if (jpx)
        measure_jpx(buffer, length, largest);
    else
        measure_jbig2(buffer, length, largest);
}

struct Walk {
    unsigned char* buffer;
    pdf_obj** seen; // forms walked, up to MOST_FORMS
    size_t seen_count;
    Largest largest;
};

bool seen_before(Walk* walk, pdf_obj* form) {
    for (size_t i = 0; i < walk->seen_count; ++i)
        if (walk->seen[i] == form)
            return true;
    if (walk->seen_count == MOST_FORMS)
        return true; // walked enough: the rest is left to the budget
    walk->seen[walk->seen_count++] = form;
    return false;
}

// Plain C under the caller's fz_try.
void walk_resources(fz_context* ctx, pdf_obj* resources, Walk* walk, int depth) {
    if (depth > MOST_DEPTH)
        return;
    pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
    const int count = pdf_dict_len(ctx, xobjects);
    for (int i = 0; i < count; ++i) {
        pdf_obj* xobject = pdf_dict_get_val(ctx, xobjects, i);
        pdf_obj* subtype = pdf_dict_get(ctx, xobject, PDF_NAME(Subtype));
        if (pdf_name_eq(ctx, subtype, PDF_NAME(Image))) {
            measure_picture(ctx, xobject, walk->buffer, &walk->largest);
            // A soft mask is a picture too.
            pdf_obj* mask = pdf_dict_get(ctx, xobject, PDF_NAME(SMask));
            if (pdf_is_stream(ctx, mask))
                measure_picture(ctx, mask, walk->buffer, &walk->largest);
        } else if (pdf_name_eq(ctx, subtype, PDF_NAME(Form)) &&
                   !seen_before(walk, pdf_resolve_indirect(ctx, xobject))) {
            measure_picture(ctx, xobject, walk->buffer, &walk->largest); // its own stream, as below
            walk_resources(ctx, pdf_dict_get(ctx, xobject, PDF_NAME(Resources)), walk, depth + 1);
        }
    }
}

std::string size_text(const Largest& largest) {
    return "un'immagine di " + std::to_string((long long)largest.width) + " × " +
           std::to_string((long long)largest.height) + " pixel";
}

} // namespace

std::string picture_bomb_in(fz_context* ctx, pdf_obj* stream) {
    std::vector<unsigned char> buffer(HEADER_BYTES);
    unsigned char* b = buffer.data();
    Largest largest;
    guarded(ctx, [&] {
        if (!pdf_is_array(ctx, stream)) {
            measure_picture(ctx, stream, b, &largest);
            return;
        }
        for (int i = 0, n = std::min(pdf_array_len(ctx, stream), int(MOST_FORMS)); i < n; ++i)
            measure_picture(ctx, pdf_array_get(ctx, stream, i), b, &largest);
    });
    return largest.bytes > double(MOST_DECODED_PICTURE) ? size_text(largest) : std::string();
}

void refuse_picture_bombs(fz_context* ctx, fz_page* page) {
    pdf_page* pdf = pdf_page_from_fz_page(ctx, page);
    if (!pdf)
        return;
    std::vector<unsigned char> buffer(HEADER_BYTES);
    std::vector<pdf_obj*> seen(MOST_FORMS);
    Walk walk{buffer.data(), seen.data(), 0, {}};
    Walk* w = &walk;
    guarded(ctx, [&] {
        // A content stream under a picture's filter is decoded as one: by jbig2dec, to the page its
        // header declares, before a single operator is read.
        pdf_obj* contents = pdf_dict_get(ctx, pdf->obj, PDF_NAME(Contents));
        if (pdf_is_array(ctx, contents)) {
            for (int i = 0, n = std::min(pdf_array_len(ctx, contents), int(MOST_FORMS)); i < n; ++i)
                measure_picture(ctx, pdf_array_get(ctx, contents, i), w->buffer, &w->largest);
        } else {
            measure_picture(ctx, contents, w->buffer, &w->largest);
        }
        walk_resources(ctx, pdf_page_resources(ctx, pdf), w, 0);
    });
    if (walk.largest.bytes > double(MOST_DECODED_PICTURE))
        throw OverBudget(size_text(walk.largest));
}

} // namespace engine::detail
