#include "engine/detail/inline_pictures.h"

#include "engine/detail/context.h"
#include "engine/detail/document_access.h"
#include "engine/document.h"
#include "engine/error.h"

#include <cstring>
#include <memory>
#include <vector>

namespace engine::detail {
namespace {

// Past this many samples an inline picture is not read: the page keeps its contents.
constexpr long long MOST_SAMPLES = 1LL << 28;

// An inline picture found in a page's contents: its bytes from "BI" to just past "EI", and from
// the first byte of its data to the "EI" that ends it.
struct InlinePicture {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t data_start = 0;
    std::size_t data_end = 0;
    pdf_obj* dict = nullptr; // owned by the finder
    bool large = false;
};

// Whether the contents may hold the keyword BI at all: most pages have none, and are not lexed.
bool may_hold_inline(const unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i + 2 < size; ++i)
        if (data[i] == 'B' && data[i + 1] == 'I' && std::strchr(" \t\r\n\f", data[i + 2]) && data[i + 2] != 0)
            return true;
    return false;
}

// Plain C under the caller's fz_try: the next inline picture of `stm` as MuPDF's interpreter finds
// it (the dictionary up to ID, one whitespace byte, the data as far as MuPDF's loading reads it,
// then the next "EI" followed by a delimiter), into `picture`; false at the end of the contents.
bool next_inline(fz_context* ctx, pdf_document* pdf, pdf_obj* resources, fz_stream* stm, pdf_lexbuf* lex,
                 InlinePicture* picture) {
    fz_image* image = nullptr;
    pdf_obj* dict = nullptr;
    bool found = false;
    fz_var(image);
    fz_var(dict);
    fz_var(found);
    fz_try(ctx) {
        for (;;) {
            const pdf_token token = pdf_lex(ctx, stm, lex);
            if (token == PDF_TOK_EOF)
                break;
            if (token != PDF_TOK_KEYWORD || std::strcmp(lex->scratch, "BI") != 0)
                continue;
            picture->start = std::size_t(fz_tell(ctx, stm)) - 2;
            dict = pdf_parse_dict(ctx, pdf, stm, lex);
            // A few bytes may declare gigabytes: such a picture is not loaded here at all.
            const long long width = pdf_to_int(ctx, pdf_dict_geta(ctx, dict, PDF_NAME(W), PDF_NAME(Width)));
            const long long height = pdf_to_int(ctx, pdf_dict_geta(ctx, dict, PDF_NAME(H), PDF_NAME(Height)));
            if (width <= 0 || height <= 0 || width * height > MOST_SAMPLES)
                fz_throw(ctx, FZ_ERROR_SYNTAX, "inline picture of a size it cannot have");
            int c = fz_read_byte(ctx, stm);
            if (c == '\r' && fz_peek_byte(ctx, stm) == '\n')
                fz_read_byte(ctx, stm);
            picture->data_start = std::size_t(fz_tell(ctx, stm));
            image = pdf_load_inline_image(ctx, pdf, resources, dict, stm);
            picture->large =
                (long long)image->w * image->h * image->n * image->bpc / 8 > LARGEST_INLINE_PICTURE;
            c = fz_read_byte(ctx, stm);
            while (c != EOF && !found) {
                if (c != 'E') {
                    c = fz_read_byte(ctx, stm);
                    continue;
                }
                const std::size_t e = std::size_t(fz_tell(ctx, stm)) - 1;
                c = fz_read_byte(ctx, stm);
                if (c != 'I')
                    continue;
                const int next = fz_peek_byte(ctx, stm);
                if (next <= 32 || next == EOF || next == '<' || next == '/') {
                    picture->data_end = e;
                    picture->end = std::size_t(fz_tell(ctx, stm));
                    found = true;
                }
            }
            if (!found)
                fz_throw(ctx, FZ_ERROR_SYNTAX, "inline picture without EI");
            picture->dict = dict;
            dict = nullptr;
            break;
        }
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, dict);
        fz_drop_image(ctx, image);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return found;
}

struct Spelling {
    const char* abbreviation;
    pdf_obj* full;
};

pdf_obj* spelt_out(fz_context* ctx, pdf_obj* name, std::initializer_list<Spelling> spellings) {
    for (const Spelling& s : spellings)
        if (pdf_is_name(ctx, name) && std::strcmp(pdf_to_name(ctx, name), s.abbreviation) == 0)
            return s.full;
    return name;
}

pdf_obj* full_filter(fz_context* ctx, pdf_obj* name) {
    return spelt_out(ctx, name,
                     {{"AHx", PDF_NAME(ASCIIHexDecode)},
                      {"A85", PDF_NAME(ASCII85Decode)},
                      {"LZW", PDF_NAME(LZWDecode)},
                      {"Fl", PDF_NAME(FlateDecode)},
                      {"RL", PDF_NAME(RunLengthDecode)},
                      {"CCF", PDF_NAME(CCITTFaxDecode)},
                      {"DCT", PDF_NAME(DCTDecode)}});
}

// Plain C under the caller's fz_try: an inline colour space as a picture XObject writes it (a new
// reference): device names spelt out, a resource name replaced by what it names.
pdf_obj* full_colour_space(fz_context* ctx, pdf_document* pdf, pdf_obj* space, pdf_obj* resources) {
    if (pdf_is_name(ctx, space)) {
        pdf_obj* device = spelt_out(
            ctx, space,
            {{"G", PDF_NAME(DeviceGray)}, {"RGB", PDF_NAME(DeviceRGB)}, {"CMYK", PDF_NAME(DeviceCMYK)}});
        if (device != space || pdf_name_eq(ctx, space, PDF_NAME(DeviceGray)) ||
            pdf_name_eq(ctx, space, PDF_NAME(DeviceRGB)) || pdf_name_eq(ctx, space, PDF_NAME(DeviceCMYK)))
            return pdf_keep_obj(ctx, device);
        pdf_obj* named = pdf_dict_get(ctx, pdf_dict_get(ctx, resources, PDF_NAME(ColorSpace)), space);
        if (!named)
            fz_throw(ctx, FZ_ERROR_SYNTAX, "unknown colour space of an inline picture");
        return pdf_keep_obj(ctx, named);
    }
    if (pdf_is_array(ctx, space) && pdf_array_len(ctx, space) == 4 &&
        (pdf_name_eq(ctx, pdf_array_get(ctx, space, 0), PDF_NAME(I)) ||
         pdf_name_eq(ctx, pdf_array_get(ctx, space, 0), PDF_NAME(Indexed)))) {
        pdf_obj* indexed = pdf_new_array(ctx, pdf, 4);
        fz_try(ctx) {
            pdf_array_push(ctx, indexed, PDF_NAME(Indexed));
            pdf_array_push_drop(ctx, indexed,
                                full_colour_space(ctx, pdf, pdf_array_get(ctx, space, 1), resources));
            pdf_array_push(ctx, indexed, pdf_array_get(ctx, space, 2));
            pdf_array_push(ctx, indexed, pdf_array_get(ctx, space, 3));
        }
        fz_catch(ctx) {
            pdf_drop_obj(ctx, indexed);
            fz_rethrow(ctx);
        }
        return indexed;
    }
    return pdf_keep_obj(ctx, space);
}

// Plain C under the caller's fz_try: the picture XObject of an inline picture's dictionary and
// encoded bytes; a new reference.
pdf_obj* picture_object(fz_context* ctx, pdf_document* pdf, pdf_obj* resources, pdf_obj* inline_dict,
                        const unsigned char* data, std::size_t size) {
    pdf_obj* dict = pdf_new_dict(ctx, pdf, 12);
    fz_buffer* bytes = nullptr;
    pdf_obj* picture = nullptr;
    fz_var(bytes);
    fz_var(picture);
    fz_try(ctx) {
        pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Image));
        for (int i = 0; i < pdf_dict_len(ctx, inline_dict); ++i) {
            pdf_obj* key = pdf_dict_get_key(ctx, inline_dict, i);
            pdf_obj* value = pdf_dict_get_val(ctx, inline_dict, i);
            pdf_obj* name = spelt_out(ctx, key,
                                      {{"BPC", PDF_NAME(BitsPerComponent)},
                                       {"CS", PDF_NAME(ColorSpace)},
                                       {"D", PDF_NAME(Decode)},
                                       {"DP", PDF_NAME(DecodeParms)},
                                       {"F", PDF_NAME(Filter)},
                                       {"H", PDF_NAME(Height)},
                                       {"IM", PDF_NAME(ImageMask)},
                                       {"I", PDF_NAME(Interpolate)},
                                       {"W", PDF_NAME(Width)}});
            if (pdf_name_eq(ctx, name, PDF_NAME(Length)) || pdf_name_eq(ctx, name, PDF_NAME(L)))
                continue; // the new stream has its own
            if (pdf_name_eq(ctx, name, PDF_NAME(ColorSpace))) {
                pdf_dict_put_drop(ctx, dict, name, full_colour_space(ctx, pdf, value, resources));
            } else if (pdf_name_eq(ctx, name, PDF_NAME(Filter)) && pdf_is_array(ctx, value)) {
                pdf_obj* filters = pdf_dict_put_array(ctx, dict, name, pdf_array_len(ctx, value));
                for (int k = 0; k < pdf_array_len(ctx, value); ++k)
                    pdf_array_push(ctx, filters, full_filter(ctx, pdf_array_get(ctx, value, k)));
            } else if (pdf_name_eq(ctx, name, PDF_NAME(Filter))) {
                pdf_dict_put(ctx, dict, name, full_filter(ctx, value));
            } else {
                pdf_dict_put(ctx, dict, name, value);
            }
        }
        bytes = fz_new_buffer_from_copied_data(ctx, data, size);
        picture = pdf_add_stream(ctx, pdf, bytes, dict, 1);
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, bytes);
        pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx) {
        pdf_drop_obj(ctx, picture);
        fz_rethrow(ctx);
    }
    return picture;
}

// Plain C under the caller's fz_try: a name for a new picture not yet in `xobjects`, into `name`.
void free_name(fz_context* ctx, pdf_obj* xobjects, int* counter, char (&name)[32]) {
    do
        fz_snprintf(name, sizeof name, "ZkIm%d", (*counter)++);
    while (pdf_dict_gets(ctx, xobjects, name));
}

struct DropBuffer {
    fz_context* ctx;
    void operator()(fz_buffer* buffer) const noexcept { fz_drop_buffer(ctx, buffer); }
};

// The inline pictures found on a page, their dictionaries dropped with them.
struct FoundPictures {
    fz_context* ctx;
    std::vector<InlinePicture> pictures;
    ~FoundPictures() {
        for (InlinePicture& picture : pictures)
            pdf_drop_obj(ctx, picture.dict);
    }
};

// The inline pictures of `contents`, each as MuPDF reads it; throws Error where it cannot.
void find_inline(fz_context* ctx, pdf_document* pdf, pdf_obj* resources, fz_buffer* contents,
                 FoundPictures& found) {
    fz_stream* stm = nullptr;
    guarded(ctx, [&] { stm = fz_open_buffer(ctx, contents); });
    pdf_lexbuf lex;
    pdf_lexbuf_init(ctx, &lex, PDF_LEXBUF_SMALL);
    try {
        for (;;) {
            InlinePicture picture;
            bool more = false;
            guarded(ctx, [&] { more = next_inline(ctx, pdf, resources, stm, &lex, &picture); });
            if (!more)
                break;
            found.pictures.push_back(picture);
        }
    } catch (...) {
        pdf_lexbuf_fin(ctx, &lex);
        fz_drop_stream(ctx, stm);
        throw;
    }
    pdf_lexbuf_fin(ctx, &lex);
    fz_drop_stream(ctx, stm);
}

// Plain C under the caller's fz_try: the page's contents written anew with the large pictures
// of `found` drawn from new XObjects in its resources.
void rewrite_page(fz_context* ctx, pdf_document* pdf, pdf_obj* page, pdf_obj* resources,
                  const unsigned char* data, std::size_t size, const InlinePicture* found,
                  std::size_t count) {
    fz_buffer* rewritten = nullptr;
    pdf_obj* stream = nullptr;
    pdf_obj* object = nullptr;
    fz_var(rewritten);
    fz_var(stream);
    fz_var(object);
    fz_try(ctx) {
        pdf_obj* res = resources;
        if (!pdf_is_dict(ctx, res))
            res = pdf_dict_put_dict(ctx, page, PDF_NAME(Resources), 2);
        pdf_obj* xobjects = pdf_dict_get(ctx, res, PDF_NAME(XObject));
        if (!pdf_is_dict(ctx, xobjects))
            xobjects = pdf_dict_put_dict(ctx, res, PDF_NAME(XObject), 2);
        rewritten = fz_new_buffer(ctx, size);
        std::size_t copied = 0;
        int counter = 0;
        char name[32];
        for (std::size_t i = 0; i < count; ++i) {
            if (!found[i].large)
                continue;
            fz_append_data(ctx, rewritten, data + copied, found[i].start - copied);
            object = picture_object(ctx, pdf, resources, found[i].dict, data + found[i].data_start,
                                    found[i].data_end - found[i].data_start);
            free_name(ctx, xobjects, &counter, name);
            pdf_dict_puts(ctx, xobjects, name, object);
            pdf_drop_obj(ctx, object);
            object = nullptr;
            fz_append_printf(ctx, rewritten, "/%s Do", name);
            copied = found[i].end;
        }
        fz_append_data(ctx, rewritten, data + copied, size - copied);
        // A stream of this page's own: the old one may be another page's too.
        stream = pdf_add_stream(ctx, pdf, rewritten, nullptr, 0);
        pdf_dict_put(ctx, page, PDF_NAME(Contents), stream);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, object);
        pdf_drop_obj(ctx, stream);
        fz_drop_buffer(ctx, rewritten);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

// The page's contents with its large inline pictures taken out; how many were.
int take_out_on_page(fz_context* ctx, pdf_document* pdf, pdf_obj* page) {
    fz_buffer* buffer = nullptr;
    guarded(ctx, [&] {
        pdf_obj* streams = pdf_dict_get(ctx, page, PDF_NAME(Contents));
        if (streams) {
            fz_stream* stm = pdf_open_contents_stream(ctx, pdf, streams);
            fz_try(ctx) {
                buffer = fz_read_all(ctx, stm, 4096);
            }
            fz_always(ctx) {
                fz_drop_stream(ctx, stm);
            }
            fz_catch(ctx) {
                fz_rethrow(ctx);
            }
        }
    });
    const std::unique_ptr<fz_buffer, DropBuffer> contents(buffer, DropBuffer{ctx});
    if (!buffer)
        return 0;
    unsigned char* data = nullptr;
    const std::size_t size = fz_buffer_storage(ctx, buffer, &data);
    if (!may_hold_inline(data, size))
        return 0;
    pdf_obj* resources = nullptr;
    guarded(ctx, [&] { resources = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)); });
    FoundPictures found{ctx, {}};
    find_inline(ctx, pdf, resources, buffer, found);
    int large = 0;
    for (const InlinePicture& picture : found.pictures)
        large += picture.large ? 1 : 0;
    if (large > 0)
        guarded(ctx, [&] {
            rewrite_page(ctx, pdf, page, resources, data, size, found.pictures.data(), found.pictures.size());
        });
    return large;
}

} // namespace

int take_out_inline_pictures(Document& doc, const WorkProgress& progress) {
    fz_context* ctx = context();
    pdf_document* pdf = pdf_of(doc);
    int taken = 0;
    const int pages = doc.page_count();
    for (int i = 0; i < pages; ++i) {
        progress.check();
        try {
            taken += take_out_on_page(ctx, pdf, page_object(doc, i));
        } catch (const Cancelled&) {
            throw;
        } catch (const Error&) {
            // a page whose contents cannot be read to the end keeps them
        }
    }
    return taken;
}

} // namespace engine::detail
