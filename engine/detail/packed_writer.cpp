#include "engine/detail/packed_writer.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdio>

namespace engine::detail {

namespace {

// As many objects to an object stream as other writers put there: small enough that a reader
// finds one object without unpacking many.
constexpr int PER_STREAM = 100;

// Deflates `data` into `packed` (emptied first) at the best level; the packed length.
size_t deflated(fz_context* ctx, fz_buffer* packed, const unsigned char* data, size_t length) {
    fz_clear_buffer(ctx, packed);
    const size_t bound = fz_deflate_bound(ctx, length);
    fz_resize_buffer(ctx, packed, bound);
    size_t written = bound;
    fz_deflate(ctx, packed->data, &written, data, length, FZ_DEFLATE_BEST);
    packed->len = written;
    return written;
}

void write_stream_object(fz_context* ctx, fz_output* out, int num, pdf_obj* dict, const unsigned char* data,
                         size_t length) {
    fz_write_printf(ctx, out, "%d 0 obj\n", num);
    pdf_print_obj(ctx, out, dict, 1, 0);
    fz_write_string(ctx, out, "\nstream\n");
    fz_write_data(ctx, out, data, length);
    fz_write_string(ctx, out, "\nendstream\nendobj\n");
}

// Writes the objects gathered in `head` (numbers and places) and `body` as object stream `num`.
void flush_group(fz_context* ctx, pdf_document* pdf, fz_output* out, PackedPlan* plan, int num, int count,
                 fz_buffer* head, fz_buffer* body, fz_buffer* packed) {
    const size_t first = head->len;
    fz_append_buffer(ctx, head, body);
    const size_t length = deflated(ctx, packed, head->data, head->len);
    plan->types[size_t(num)] = 1;
    plan->offsets[size_t(num)] = fz_tell_output(ctx, out);
    char line[160];
    std::snprintf(line, sizeof line,
                  "%d 0 obj\n<</Type/ObjStm/N %d/First %zu/Filter/FlateDecode/Length %zu>>\nstream\n", num,
                  count, first, length);
    fz_write_string(ctx, out, line);
    fz_write_data(ctx, out, packed->data, length);
    fz_write_string(ctx, out, "\nendstream\nendobj\n");
    fz_clear_buffer(ctx, head);
    fz_clear_buffer(ctx, body);
    (void)pdf;
}

int bytes_for(int64_t value) {
    int bytes = 1;
    while (bytes < 8 && (value >> (8 * bytes)) != 0)
        ++bytes;
    return bytes;
}

void put_field(unsigned char* at, int64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        at[i] = (unsigned char)(value & 0xff);
        value >>= 8;
    }
}

} // namespace

PackedPlan::PackedPlan(int objects)
    : types(size_t(packed_objects(objects)), 0), offsets(size_t(packed_objects(objects)), 0),
      places(size_t(packed_objects(objects)), 0) {}

int packed_objects(int objects) {
    return objects + objects / PER_STREAM + 2;
}

void write_packed(fz_context* ctx, pdf_document* pdf, fz_output* out, PackedPlan* plan, int deflate) {
    fz_buffer* head = nullptr;
    fz_buffer* body = nullptr;
    fz_buffer* packed = nullptr;
    fz_buffer* raw = nullptr;
    fz_buffer* entries = nullptr;
    fz_output* into_body = nullptr;
    pdf_obj* obj = nullptr;
    pdf_obj* dict = nullptr;
    fz_var(head);
    fz_var(body);
    fz_var(packed);
    fz_var(raw);
    fz_var(entries);
    fz_var(into_body);
    fz_var(obj);
    fz_var(dict);
    fz_try(ctx) {
        const int len = pdf_xref_len(ctx, pdf);
        head = fz_new_buffer(ctx, 4096);
        body = fz_new_buffer(ctx, 65536);
        packed = fz_new_buffer(ctx, 65536);
        into_body = fz_new_output_with_buffer(ctx, body);
        fz_write_string(ctx, out, "%PDF-1.7\n%\xC2\xB5\xC2\xB6\n\n");

        int next_number = len; // the object streams and the cross-reference stream come after
        int group = -1;
        int in_group = 0;
        for (int num = 1; num < len; ++num) {
            obj = pdf_load_object(ctx, pdf, num);
            if (pdf_is_null(ctx, obj)) {
                pdf_drop_obj(ctx, obj);
                obj = nullptr;
                continue;
            }
            if (pdf_obj_num_is_stream(ctx, pdf, num)) {
                raw = pdf_load_raw_stream_number(ctx, pdf, num);
                dict = pdf_copy_dict(ctx, obj);
                const unsigned char* data = raw->data;
                size_t length = raw->len;
                if (deflate && length > 0 && !pdf_dict_get(ctx, dict, PDF_NAME(Filter))) {
                    const size_t smaller = deflated(ctx, packed, raw->data, raw->len);
                    if (smaller < length) {
                        data = packed->data;
                        length = smaller;
                        pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
                        pdf_dict_del(ctx, dict, PDF_NAME(DecodeParms));
                    }
                }
                pdf_dict_put_int(ctx, dict, PDF_NAME(Length), int64_t(length));
                plan->types[size_t(num)] = 1;
                plan->offsets[size_t(num)] = fz_tell_output(ctx, out);
                write_stream_object(ctx, out, num, dict, data, length);
                pdf_drop_obj(ctx, dict);
                dict = nullptr;
                fz_drop_buffer(ctx, raw);
                raw = nullptr;
            } else {
                if (in_group == 0)
                    group = next_number++;
                char number[48];
                std::snprintf(number, sizeof number, "%d %zu ", num, body->len);
                fz_append_string(ctx, head, number);
                pdf_print_obj(ctx, into_body, obj, 1, 0);
                fz_write_byte(ctx, into_body, '\n');
                plan->types[size_t(num)] = 2;
                plan->offsets[size_t(num)] = group;
                plan->places[size_t(num)] = in_group;
                if (++in_group == PER_STREAM) {
                    flush_group(ctx, pdf, out, plan, group, in_group, head, body, packed);
                    in_group = 0;
                }
            }
            pdf_drop_obj(ctx, obj);
            obj = nullptr;
        }
        if (in_group > 0)
            flush_group(ctx, pdf, out, plan, group, in_group, head, body, packed);

        // The cross-reference stream: every number up to its own, each entry a type, a place (an
        // offset or an object stream) and a generation or index.
        const int xref_num = next_number;
        const int size = xref_num + 1;
        const int64_t xref_offset = fz_tell_output(ctx, out);
        plan->types[size_t(xref_num)] = 1;
        plan->offsets[size_t(xref_num)] = xref_offset;
        const int middle = bytes_for(xref_offset > size ? xref_offset : size);
        const int row = 1 + middle + 2;
        entries = fz_new_buffer(ctx, size_t(size) * size_t(row));
        for (int num = 0; num < size; ++num) {
            unsigned char at[11] = {0};
            const uint8_t type = plan->types[size_t(num)];
            at[0] = type;
            put_field(at + 1, type == 0 ? 0 : plan->offsets[size_t(num)], middle);
            put_field(at + 1 + middle,
                      type == 0   ? (num == 0 ? 65535 : 0)
                      : type == 2 ? plan->places[size_t(num)]
                                  : 0,
                      2);
            fz_append_data(ctx, entries, at, size_t(row));
        }
        const size_t length = deflated(ctx, packed, entries->data, entries->len);
        pdf_obj* trailer = pdf_trailer(ctx, pdf);
        fz_write_printf(ctx, out, "%d 0 obj\n<</Type/XRef/Size %d/W[1 %d 2]", xref_num, size, middle);
        pdf_obj* root = pdf_dict_get(ctx, trailer, PDF_NAME(Root));
        if (pdf_is_indirect(ctx, root))
            fz_write_printf(ctx, out, "/Root %d 0 R", pdf_to_num(ctx, root));
        pdf_obj* info = pdf_dict_get(ctx, trailer, PDF_NAME(Info));
        if (pdf_is_indirect(ctx, info))
            fz_write_printf(ctx, out, "/Info %d 0 R", pdf_to_num(ctx, info));
        pdf_obj* id = pdf_dict_get(ctx, trailer, PDF_NAME(ID));
        if (pdf_is_array(ctx, id) && pdf_array_len(ctx, id) == 2) {
            fz_write_string(ctx, out, "/ID");
            pdf_print_obj(ctx, out, id, 1, 0);
        } else {
            uint8_t made[16];
            fz_memrnd(ctx, made, 16);
            fz_write_string(ctx, out, "/ID[<");
            for (int half = 0; half < 2; ++half) {
                for (uint8_t byte : made)
                    fz_write_printf(ctx, out, "%02x", byte);
                fz_write_string(ctx, out, half == 0 ? "><" : ">]");
            }
        }
        char line[160];
        std::snprintf(line, sizeof line, "/Filter/FlateDecode/Length %zu>>\nstream\n", length);
        fz_write_string(ctx, out, line);
        fz_write_data(ctx, out, packed->data, length);
        std::snprintf(line, sizeof line, "\nendstream\nendobj\nstartxref\n%lld\n%%%%EOF\n",
                      (long long)xref_offset);
        fz_write_string(ctx, out, line);
        fz_close_output(ctx, into_body);
    }
    fz_always(ctx) {
        fz_drop_output(ctx, into_body);
        pdf_drop_obj(ctx, obj);
        pdf_drop_obj(ctx, dict);
        fz_drop_buffer(ctx, raw);
        fz_drop_buffer(ctx, entries);
        fz_drop_buffer(ctx, packed);
        fz_drop_buffer(ctx, body);
        fz_drop_buffer(ctx, head);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

} // namespace engine::detail
