#include "engine/detail/bilevel_pictures.h"

#include "engine/detail/warning_watch.h"
#include "engine/error.h"

#include <cstring>
#include <memory>
#include <vector>

namespace engine::detail {
namespace {

// Past this many samples a 1-bit picture is left alone: its decoded rows alone would take
// more than 128 MB.
constexpr long long MOST_SAMPLES = 1LL << 30;

struct BilevelPicture {
    int number = 0;
    int width = 0;
    int height = 0;
    int length = 0; // of the stream as it is held
};

// Whether the filter (a name or an array of names) is one a 1-bit picture can be held under
// more compactly in G4 or Flate: no filter, or only general-purpose ones.
bool poorer_filters(fz_context* ctx, pdf_obj* filter) {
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
    if (!pdf_is_array(ctx, filter))
        return false;
    for (int i = 0; i < pdf_array_len(ctx, filter); ++i)
        if (!pdf_is_name(ctx, pdf_array_get(ctx, filter, i)) || kept(pdf_array_get(ctx, filter, i)))
            return false;
    return true;
}

// Whether the colour space gives each sample one component.
bool one_component(fz_context* ctx, pdf_obj* space) {
    if (pdf_name_eq(ctx, space, PDF_NAME(DeviceGray)) || pdf_name_eq(ctx, space, PDF_NAME(G)))
        return true;
    pdf_obj* family = pdf_array_get(ctx, space, 0);
    return pdf_is_array(ctx, space) &&
           (pdf_name_eq(ctx, family, PDF_NAME(CalGray)) || pdf_name_eq(ctx, family, PDF_NAME(Indexed)) ||
            pdf_name_eq(ctx, family, PDF_NAME(I)));
}

// Plain C under the caller's fz_try: object `number` as a picture to rewrite, or width 0.
BilevelPicture candidate(fz_context* ctx, pdf_document* pdf, int number) {
    BilevelPicture picture;
    pdf_obj* object = pdf_new_indirect(ctx, pdf, number, 0);
    fz_try(ctx) {
        if (pdf_is_stream(ctx, object) &&
            pdf_name_eq(ctx, pdf_dict_get(ctx, object, PDF_NAME(Subtype)), PDF_NAME(Image))) {
            const bool mask = pdf_dict_get_bool(ctx, object, PDF_NAME(ImageMask));
            const int bits = pdf_dict_get_int(ctx, object, PDF_NAME(BitsPerComponent));
            const int width = pdf_dict_get_int(ctx, object, PDF_NAME(Width));
            const int height = pdf_dict_get_int(ctx, object, PDF_NAME(Height));
            const int length = pdf_dict_get_int(ctx, object, PDF_NAME(Length));
            if ((mask ||
                 (bits == 1 && one_component(ctx, pdf_dict_get(ctx, object, PDF_NAME(ColorSpace))))) &&
                (bits == 1 || (mask && bits == 0)) && width > 0 && height > 0 &&
                (long long)width * height <= MOST_SAMPLES && length > 0 &&
                poorer_filters(ctx, pdf_dict_get(ctx, object, PDF_NAME(Filter)))) {
                picture.number = number;
                picture.width = width;
                picture.height = height;
                picture.length = length;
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

struct DropBuffer {
    fz_context* ctx;
    void operator()(fz_buffer* buffer) const noexcept { fz_drop_buffer(ctx, buffer); }
};
using BufferOwner = std::unique_ptr<fz_buffer, DropBuffer>;

// The picture's rows as its stream decodes them, exactly `height` rows of whole bytes; null when
// they are short or decode with a warning.
BufferOwner decoded_rows(fz_context* ctx, pdf_document* pdf, const BilevelPicture& picture) {
    fz_buffer* buffer = nullptr;
    bool warned = false;
    {
        const WarningWatch watch(ctx, warned);
        guarded(ctx, [&] { buffer = pdf_load_stream_number(ctx, pdf, picture.number); });
    }
    BufferOwner rows(buffer, DropBuffer{ctx});
    const std::size_t wanted = std::size_t((picture.width + 7) / 8) * std::size_t(picture.height);
    unsigned char* data = nullptr;
    const std::size_t size = fz_buffer_storage(ctx, buffer, &data);
    if (warned || size < wanted)
        return BufferOwner(nullptr, DropBuffer{ctx});
    guarded(ctx, [&] { fz_resize_buffer(ctx, buffer, wanted); });
    return rows;
}

// `rows` in G4 when MuPDF decodes it back to the same rows; null otherwise.
BufferOwner g4_of(fz_context* ctx, fz_buffer* rows, const BilevelPicture& picture) {
    unsigned char* data = nullptr;
    const std::size_t size = fz_buffer_storage(ctx, rows, &data);
    fz_buffer* g4 = nullptr;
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
            fz_var(in);
            fz_var(fax);
            fz_try(ctx) {
                in = fz_open_buffer(ctx, g4);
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
    if (again_size < size || std::memcmp(again, data, size) != 0)
        return BufferOwner(nullptr, DropBuffer{ctx});
    return encoded;
}

BufferOwner flate_of(fz_context* ctx, fz_buffer* rows) {
    fz_buffer* flate = nullptr;
    guarded(ctx, [&] {
        unsigned char* data = nullptr;
        const std::size_t size = fz_buffer_storage(ctx, rows, &data);
        std::size_t length = 0;
        unsigned char* deflated = fz_new_deflated_data(ctx, &length, data, size, FZ_DEFLATE_BEST);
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

// The picture's stream replaced by `stream`, in G4 or Flate.
void replace(fz_context* ctx, pdf_document* pdf, const BilevelPicture& picture, fz_buffer* stream, bool g4) {
    guarded(ctx, [&] {
        pdf_obj* object = pdf_new_indirect(ctx, pdf, picture.number, 0);
        fz_try(ctx) {
            pdf_update_stream(ctx, pdf, object, stream, 1);
            pdf_dict_dels(ctx, object, "DL"); // the old stream's decoded length
            if (g4) {
                pdf_dict_put(ctx, object, PDF_NAME(Filter), PDF_NAME(CCITTFaxDecode));
                pdf_obj* parms = pdf_dict_put_dict(ctx, object, PDF_NAME(DecodeParms), 3);
                pdf_dict_put_int(ctx, parms, PDF_NAME(K), -1);
                pdf_dict_put_int(ctx, parms, PDF_NAME(Columns), picture.width);
                pdf_dict_put_int(ctx, parms, PDF_NAME(Rows), picture.height);
            } else {
                pdf_dict_put(ctx, object, PDF_NAME(Filter), PDF_NAME(FlateDecode));
                pdf_dict_del(ctx, object, PDF_NAME(DecodeParms));
            }
        }
        fz_always(ctx) {
            pdf_drop_obj(ctx, object);
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
    });
}

} // namespace

int recompress_bilevel_pictures(fz_context* ctx, pdf_document* pdf, const WorkProgress& progress) {
    int objects = 0;
    guarded(ctx, [&] { objects = pdf_xref_len(ctx, pdf); });
    std::vector<BilevelPicture> pictures;
    for (int number = 1; number < objects; ++number) {
        BilevelPicture picture;
        try {
            guarded(ctx, [&] { picture = candidate(ctx, pdf, number); });
        } catch (const Error&) {
            continue; // an object that cannot be read is not rewritten
        }
        if (picture.width > 0)
            pictures.push_back(picture);
    }
    int rewritten = 0;
    for (const BilevelPicture& picture : pictures) {
        progress.check();
        try {
            const BufferOwner rows = decoded_rows(ctx, pdf, picture);
            if (!rows)
                continue;
            const BufferOwner g4 = g4_of(ctx, rows.get(), picture);
            const BufferOwner flate = flate_of(ctx, rows.get());
            const std::size_t g4_size = g4 ? fz_buffer_storage(ctx, g4.get(), nullptr) : SIZE_MAX;
            const std::size_t flate_size = fz_buffer_storage(ctx, flate.get(), nullptr);
            const bool use_g4 = g4_size <= flate_size;
            if (std::min(g4_size, flate_size) >= std::size_t(picture.length))
                continue;
            replace(ctx, pdf, picture, use_g4 ? g4.get() : flate.get(), use_g4);
            ++rewritten;
        } catch (const Cancelled&) {
            throw;
        } catch (const Error&) {
            // kept as it was
        }
    }
    return rewritten;
}

} // namespace engine::detail
