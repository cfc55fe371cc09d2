/*
 * Picks out the 1-bit pictures of a document and encodes each one again without loss. bilevel_jobs
 * runs candidate over the object table to make the jobs; shrink_bilevel later runs the same test
 * on one job, decodes its rows, and tries them in G4 and in Flate. Errors inside MuPDF come out of
 * guarded as Error, which the two public functions turn into a skipped object or an empty result.
 * Buffers pass between the steps in BufferOwner, so an early return frees them.
 */
#include "engine/detail/bilevel_pictures.h"

#include "engine/detail/warning_watch.h"
#include "engine/error.h"

#include <QByteArray>

#include <cstring>
#include <memory>

namespace engine::detail {
namespace {

// Past this many samples a 1-bit picture is left alone: its decoded rows alone would take
// more than 128 MB.
constexpr long long MOST_SAMPLES = 1LL << 30;

// Whether the filter (a name or an array of names) is one a 1-bit picture can be held under
// more compactly in G4 or Flate: no filter, or only general-purpose ones.
bool poorer_filters(fz_context* ctx, pdf_obj* filter) {
    // Despite its name, this answers whether a filter must be left as it is: it is true for the
    // encodings that rule a picture out.
    const auto kept = [&](pdf_obj* name) {
        return pdf_name_eq(ctx, name, PDF_NAME(CCITTFaxDecode)) || pdf_name_eq(ctx, name, PDF_NAME(CCF)) ||
               pdf_name_eq(ctx, name, PDF_NAME(JBIG2Decode)) || pdf_name_eq(ctx, name, PDF_NAME(DCTDecode)) ||
               pdf_name_eq(ctx, name, PDF_NAME(DCT)) || pdf_name_eq(ctx, name, PDF_NAME(JPXDecode)) ||
               pdf_name_eq(ctx, name, PDF_NAME(Crypt));
    };
    if (!filter)
        return true;
    if (pdf_is_name(ctx, filter))
        return !kept(filter);
    // A filter entry that is neither a name nor an array is malformed, and the picture is left
    // alone.
    if (!pdf_is_array(ctx, filter))
        return false;
    // One unsuitable filter anywhere in the chain is enough to refuse: Flate over DCT is turned
    // down although Flate alone would pass. An empty array counts as no filter.
    for (int i = 0; i < pdf_array_len(ctx, filter); ++i)
        if (!pdf_is_name(ctx, pdf_array_get(ctx, filter, i)) || kept(pdf_array_get(ctx, filter, i)))
            return false;
    return true;
}

// Whether the colour space gives each sample one component.
bool one_component(fz_context* ctx, pdf_obj* space) {
    if (pdf_name_eq(ctx, space, PDF_NAME(DeviceGray)) || pdf_name_eq(ctx, space, PDF_NAME(G)))
        return true;
    // An indexed space passes whatever its base, because a sample is then a single index into the
    // palette.
    pdf_obj* family = pdf_array_get(ctx, space, 0);
    return pdf_is_array(ctx, space) &&
           (pdf_name_eq(ctx, family, PDF_NAME(CalGray)) || pdf_name_eq(ctx, family, PDF_NAME(Indexed)) ||
            pdf_name_eq(ctx, family, PDF_NAME(I)));
}

// Plain C under the caller's fz_try: object `number` as a picture to rewrite, or width 0.
PictureJob candidate(fz_context* ctx, pdf_document* pdf, int number) {
    PictureJob picture;
    // This makes a new reference to the object, which is why it is dropped in fz_always on both
    // the normal and the failing path.
    pdf_obj* object = pdf_new_indirect(ctx, pdf, number, 0);
    fz_try(ctx) {
        if (pdf_is_stream(ctx, object) &&
            pdf_name_eq(ctx, pdf_dict_get(ctx, object, PDF_NAME(Subtype)), PDF_NAME(Image))) {
            // A stencil mask may leave out BitsPerComponent, which then reads as 0; that value is
            // accepted for masks alone. Any other picture must state 1 bit and have a
            // one-component colour space.
            const bool mask = pdf_dict_get_bool(ctx, object, PDF_NAME(ImageMask));
            const int bits = pdf_dict_get_int(ctx, object, PDF_NAME(BitsPerComponent));
            const int width = pdf_dict_get_int(ctx, object, PDF_NAME(Width));
            const int height = pdf_dict_get_int(ctx, object, PDF_NAME(Height));
            const int length = pdf_dict_get_int(ctx, object, PDF_NAME(Length));
            // The product is taken in long long because two int sides can overflow: 40000 by 60000
            // is 2,400,000,000 samples, past a 32-bit int, and is correctly found to be over
            // MOST_SAMPLES.
            if ((mask ||
                 (bits == 1 && one_component(ctx, pdf_dict_get(ctx, object, PDF_NAME(ColorSpace))))) &&
                (bits == 1 || (mask && bits == 0)) && width > 0 && height > 0 &&
                (long long)width * height <= MOST_SAMPLES && length > 0 &&
                poorer_filters(ctx, pdf_dict_get(ctx, object, PDF_NAME(Filter)))) {
                picture.number = number;
                picture.width = width;
                picture.height = height;
                picture.to_width = width;
                picture.to_height = height;
                picture.bilevel = true;
            }
        }
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, object);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return picture;
}

// The deleter carries the context because fz_drop_buffer needs it, so even an empty BufferOwner
// has to be built with one.
struct DropBuffer {
    fz_context* ctx;
    void operator()(fz_buffer* buffer) const noexcept { fz_drop_buffer(ctx, buffer); }
};
using BufferOwner = std::unique_ptr<fz_buffer, DropBuffer>;

// The picture's rows as its stream decodes them, exactly `height` rows of whole bytes; null when
// they are short or decode with a warning.
BufferOwner decoded_rows(fz_context* ctx, pdf_document* pdf, const PictureJob& picture) {
    fz_buffer* buffer = nullptr;
    bool warned = false;
    {
        // The inner block limits the watch to this one load, so warnings from other work do not
        // count against the picture.
        const WarningWatch watch(ctx, warned);
        guarded(ctx, [&] { buffer = pdf_load_stream_number(ctx, pdf, picture.number); });
    }
    BufferOwner rows(buffer, DropBuffer{ctx});
    // Rows are padded to whole bytes: a picture 10 samples wide and 3 high takes (10 + 7) / 8 = 2
    // bytes a row, 6 in all.
    const std::size_t wanted = std::size_t((picture.width + 7) / 8) * std::size_t(picture.height);
    unsigned char* data = nullptr;
    const std::size_t size = fz_buffer_storage(ctx, buffer, &data);
    if (warned || size < wanted)
        return BufferOwner(nullptr, DropBuffer{ctx});
    // Bytes beyond the last row are cut off, so that both encoders and the comparison in g4_of
    // work on the picture's rows alone.
    guarded(ctx, [&] { fz_resize_buffer(ctx, buffer, wanted); });
    return rows;
}

// `rows` in G4 when MuPDF decodes it back to the same rows; null otherwise.
BufferOwner g4_of(fz_context* ctx, fz_buffer* rows, const PictureJob& picture) {
    unsigned char* data = nullptr;
    const std::size_t size = fz_buffer_storage(ctx, rows, &data);
    fz_buffer* g4 = nullptr;
    // A failure to encode, or to decode below, is not fatal: the null result leaves shrink_bilevel
    // with Flate.
    try {
        guarded(ctx, [&] { g4 = fz_compress_ccitt_fax_g4(ctx, data, picture.width, picture.height); });
    } catch (const Error&) {
        return BufferOwner(nullptr, DropBuffer{ctx});
    }
    BufferOwner encoded(g4, DropBuffer{ctx});
    fz_buffer* back = nullptr;
    try {
        guarded(ctx, [&] {
            fz_stream* in = nullptr;
            fz_stream* fax = nullptr;
            // fz_var keeps both pointers valid after a MuPDF error jumps to fz_always, which drops
            // whatever had been opened by then.
            fz_var(in);
            fz_var(fax);
            fz_try(ctx) {
                in = fz_open_buffer(ctx, g4);
                // The -1 is the K parameter that selects G4; the width and height must be those
                // given to the encoder, or the rows would not line up.
                fax = fz_open_faxd(ctx, in, -1, 0, 0, picture.width, picture.height, 1, 0);
                back = fz_read_all(ctx, fax, size);
            }
            fz_always(ctx) {
                fz_drop_stream(ctx, fax);
                fz_drop_stream(ctx, in);
            }
            fz_catch(ctx) {
                fz_rethrow(ctx);
            }
        });
    } catch (const Error&) {
        return BufferOwner(nullptr, DropBuffer{ctx});
    }
    BufferOwner decoded(back, DropBuffer{ctx});
    unsigned char* again = nullptr;
    const std::size_t again_size = fz_buffer_storage(ctx, back, &again);
    // Whole bytes are compared, so the padding bits at the end of each row must match as well.
    // Extra decoded bytes are tolerated, missing ones are not.
    if (again_size < size || std::memcmp(again, data, size) != 0)
        return BufferOwner(nullptr, DropBuffer{ctx});
    return encoded;
}

// `rows` deflated at zlib's usual level: its best takes several times as long on a page of
// 1-bit rows, for a percent or two.
BufferOwner flate_of(fz_context* ctx, fz_buffer* rows) {
    fz_buffer* flate = nullptr;
    guarded(ctx, [&] {
        unsigned char* data = nullptr;
        const std::size_t size = fz_buffer_storage(ctx, rows, &data);
        std::size_t length = 0;
        unsigned char* deflated = fz_new_deflated_data(ctx, &length, data, size, FZ_DEFLATE_DEFAULT);
        fz_try(ctx) {
            flate = fz_new_buffer_from_data(ctx, deflated, length);
        }
        fz_catch(ctx) {
            fz_free(ctx, deflated);
            fz_rethrow(ctx);
        }
    });
    return BufferOwner(flate, DropBuffer{ctx});
}

// The bytes are copied, so the result stays valid after the buffer is dropped.
QByteArray bytes_of(fz_context* ctx, fz_buffer* buffer) {
    unsigned char* data = nullptr;
    const std::size_t size = fz_buffer_storage(ctx, buffer, &data);
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace

// Numbering starts at 1 because object 0 heads the list of free entries. Each object gets its own
// guarded call, so that one failure skips that object and not the rest.
std::vector<PictureJob> bilevel_jobs(fz_context* ctx, pdf_document* pdf) {
    int objects = 0;
    guarded(ctx, [&] { objects = pdf_xref_len(ctx, pdf); });
    std::vector<PictureJob> jobs;
    for (int number = 1; number < objects; ++number) {
        PictureJob job;
        try {
            guarded(ctx, [&] { job = candidate(ctx, pdf, number); });
        } catch (const Error&) {
            continue;
        }
        if (job.width > 0)
            jobs.push_back(job);
    }
    return jobs;
}

// The object is tested again because the document may have changed since the job was made: one
// that no longer qualifies comes back with width 0 and fails the size comparison.
ShrunkPicture shrink_bilevel(fz_context* ctx, pdf_document* pdf, const PictureJob& job) {
    try {
        PictureJob now;
        guarded(ctx, [&] { now = candidate(ctx, pdf, job.number); });
        if (now.width != job.width || now.height != job.height)
            return {};
        const BufferOwner rows = decoded_rows(ctx, pdf, job);
        if (!rows)
            return {};
        const BufferOwner g4 = g4_of(ctx, rows.get(), job);
        const BufferOwner flate = flate_of(ctx, rows.get());
        ShrunkPicture shrunk;
        shrunk.width = job.width;
        shrunk.height = job.height;
        // With a null data pointer fz_buffer_storage just reports the size. A tie goes to G4, and
        // a null `g4` leaves Flate. The size of the stream in the document is not compared here.
        const bool use_g4 =
            g4 && fz_buffer_storage(ctx, g4.get(), nullptr) <= fz_buffer_storage(ctx, flate.get(), nullptr);
        shrunk.encoding = use_g4 ? PictureEncoding::CcittG4 : PictureEncoding::Flate;
        shrunk.stream = bytes_of(ctx, use_g4 ? g4.get() : flate.get());
        return shrunk;
    } catch (const Error&) {
        return {};
    }
}

} // namespace engine::detail
