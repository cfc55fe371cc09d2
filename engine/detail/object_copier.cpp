#include "engine/detail/object_copier.h"

#include <algorithm>

namespace engine::detail {

namespace {
// Arrays and dictionaries nested deeper than this inside one object are copied as null: no real
// file nests direct objects so deep, and the copy of one object stays within a small stack.
constexpr int MAX_NESTING = 64;
} // namespace

ObjectCopier::~ObjectCopier() {
    if (pieces_)
        for (int i = 0, n = len_ / PIECE + 1; i < n; ++i)
            fz_free(ctx_, pieces_[i]);
    fz_free(ctx_, pieces_);
    fz_free(ctx_, queue_);
}

void ObjectCopier::start() {
    len_ = pdf_xref_len(ctx_, src_);
    pieces_ = static_cast<Entry**>(fz_calloc(ctx_, size_t(len_ / PIECE + 1), sizeof(Entry*)));
}

ObjectCopier::Entry& ObjectCopier::entry(int src_num) {
    Entry*& piece = pieces_[src_num / PIECE];
    if (!piece)
        piece = static_cast<Entry*>(fz_calloc(ctx_, PIECE, sizeof(Entry)));
    return piece[src_num % PIECE];
}

const ObjectCopier::Entry* ObjectCopier::known(int src_num) const {
    const Entry* piece = pieces_[src_num / PIECE];
    return piece ? &piece[src_num % PIECE] : nullptr;
}

int ObjectCopier::seed(int src_num, int dst_num) {
    if (src_num <= 0 || src_num >= len_)
        return 0;
    Entry& e = entry(src_num);
    const int before = e.dst;
    e.dst = dst_num;
    return before;
}

int ObjectCopier::mapped(int src_num) const {
    if (src_num <= 0 || src_num >= len_)
        return -1;
    const Entry* e = known(src_num);
    return e ? e->dst : 0;
}

unsigned char ObjectCopier::marks(int src_num) const {
    if (src_num <= 0 || src_num >= len_)
        return 0;
    const Entry* e = known(src_num);
    return e ? e->marks : 0;
}

void ObjectCopier::mark(int src_num, unsigned char marks) {
    if (src_num > 0 && src_num < len_)
        entry(src_num).marks |= marks;
}

void ObjectCopier::clear_mark(int src_num, unsigned char marks) {
    if (src_num <= 0 || src_num >= len_)
        return;
    // Nothing to clear where nothing was ever marked.
    if (known(src_num))
        entry(src_num).marks &= static_cast<unsigned char>(~marks);
}

pdf_obj* ObjectCopier::copy(pdf_obj* obj) {
    return copy_value(obj, 0);
}

pdf_obj* ObjectCopier::copy_value(pdf_obj* obj, int depth) {
    if (!obj)
        return PDF_NULL;
    if (pdf_is_indirect(ctx_, obj))
        return copy_reference(obj);
    if (depth > MAX_NESTING)
        return PDF_NULL;
    if (pdf_is_array(ctx_, obj)) {
        const int n = pdf_array_len(ctx_, obj);
        pdf_obj* array = pdf_new_array(ctx_, dst_, n);
        fz_try(ctx_) {
            for (int i = 0; i < n; ++i)
                pdf_array_push_drop(ctx_, array, copy_value(pdf_array_get(ctx_, obj, i), depth + 1));
        }
        fz_catch(ctx_) {
            pdf_drop_obj(ctx_, array);
            fz_rethrow(ctx_);
        }
        return array;
    }
    if (pdf_is_dict(ctx_, obj)) {
        const int n = pdf_dict_len(ctx_, obj);
        pdf_obj* dict = pdf_new_dict(ctx_, dst_, n);
        fz_try(ctx_) {
            for (int i = 0; i < n; ++i)
                pdf_dict_put_drop(ctx_, dict, pdf_dict_get_key(ctx_, obj, i),
                                  copy_value(pdf_dict_get_val(ctx_, obj, i), depth + 1));
        }
        fz_catch(ctx_) {
            pdf_drop_obj(ctx_, dict);
            fz_rethrow(ctx_);
        }
        return dict;
    }
    // Names, numbers, strings and booleans belong to no document.
    return pdf_keep_obj(ctx_, obj);
}

pdf_obj* ObjectCopier::copy_reference(pdf_obj* ref) {
    const int num = pdf_to_num(ctx_, ref);
    // A number past the end of the cross-reference table names nothing: null, as reading it is.
    if (num <= 0 || num >= len_)
        return PDF_NULL;
    const int before = mapped(num);
    if (before > 0)
        return pdf_new_indirect(ctx_, dst_, before, 0);
    if (before < 0)
        return PDF_NULL;
    pdf_obj* target = pdf_resolve_indirect(ctx_, ref);
    if (!target || pdf_is_null(ctx_, target) || left_out(num, target)) {
        entry(num).dst = -1;
        return PDF_NULL;
    }
    const int copy_num = new_object();
    entry(num).dst = copy_num;
    enqueue(num, copy_num);
    return pdf_new_indirect(ctx_, dst_, copy_num, 0);
}

bool ObjectCopier::left_out(int src_num, pdf_obj* target) const {
    if (!pdf_is_dict(ctx_, target))
        return false;
    pdf_obj* type = pdf_dict_get(ctx_, target, PDF_NAME(Type));
    if (pdf_name_eq(ctx_, type, PDF_NAME(Page)) || pdf_name_eq(ctx_, type, PDF_NAME(Pages)) ||
        pdf_name_eq(ctx_, type, PDF_NAME(Catalog)))
        return true; // a page, had it been kept, would have been seeded
    if (marks(src_num) & KEPT_FIELD)
        return false;
    // An annotation of a page that was left out.
    pdf_obj* page = pdf_dict_get(ctx_, target, PDF_NAME(P));
    return pdf_is_indirect(ctx_, page) && mapped(pdf_to_num(ctx_, page)) <= 0 &&
           pdf_name_eq(ctx_, pdf_dict_get(ctx_, page, PDF_NAME(Type)), PDF_NAME(Page));
}

int ObjectCopier::new_object() {
    if (reserved_next_ == reserved_end_) {
        // MuPDF grows a document's table by one entry for each object it creates, which copies the
        // whole table every time under an allocator that cannot grow a block in place: a copy of
        // hundreds of thousands of objects would take hours. The numbers are taken in blocks that
        // double instead, each entry made as pdf_create_object makes it; no other writer of the
        // destination takes numbers inside a block, since they all take theirs at its end.
        const int start = pdf_xref_len(ctx_, dst_);
        const int size = std::max(64, reserved_total_);
        pdf_get_incremental_xref_entry(ctx_, dst_, start + size - 1);
        for (int num = start; num < start + size; ++num) {
            pdf_xref_entry* made = pdf_get_incremental_xref_entry(ctx_, dst_, num);
            made->type = 'f';
            made->ofs = -1;
            made->gen = 0;
            made->num = num;
            made->stm_ofs = 0;
            made->stm_buf = nullptr;
            made->obj = nullptr;
        }
        reserved_next_ = start;
        reserved_end_ = start + size;
        reserved_total_ += size;
    }
    return reserved_next_++;
}

void ObjectCopier::enqueue(int src_num, int dst_num) {
    if (queue_len_ + 2 > queue_cap_) {
        const int cap = queue_cap_ ? queue_cap_ * 2 : 256;
        queue_ = static_cast<int*>(fz_realloc(ctx_, queue_, size_t(cap) * sizeof(int)));
        queue_cap_ = cap;
    }
    queue_[queue_len_++] = src_num;
    queue_[queue_len_++] = dst_num;
}

pdf_obj* ObjectCopier::copy_body(int src_num, pdf_obj* body) {
    pdf_obj* kids = pdf_dict_get(ctx_, body, PDF_NAME(Kids));
    if (!(marks(src_num) & KEPT_FIELD) || !pdf_is_array(ctx_, kids))
        return copy(body);
    // A field keeps the kids that lead to kept widgets: the others belong to pages left out.
    pdf_obj* dict = pdf_new_dict(ctx_, dst_, pdf_dict_len(ctx_, body));
    fz_try(ctx_) {
        for (int i = 0, n = pdf_dict_len(ctx_, body); i < n; ++i) {
            pdf_obj* key = pdf_dict_get_key(ctx_, body, i);
            if (!pdf_name_eq(ctx_, key, PDF_NAME(Kids)))
                pdf_dict_put_drop(ctx_, dict, key, copy(pdf_dict_get_val(ctx_, body, i)));
        }
        pdf_obj* kept = pdf_dict_put_array(ctx_, dict, PDF_NAME(Kids), pdf_array_len(ctx_, kids));
        for (int i = 0, n = pdf_array_len(ctx_, kids); i < n; ++i) {
            pdf_obj* kid = pdf_array_get(ctx_, kids, i);
            if (pdf_is_indirect(ctx_, kid) && (marks(pdf_to_num(ctx_, kid)) & (KEPT_FIELD | KEPT_WIDGET)))
                pdf_array_push_drop(ctx_, kept, copy(kid));
        }
    }
    fz_catch(ctx_) {
        pdf_drop_obj(ctx_, dict);
        fz_rethrow(ctx_);
    }
    return dict;
}

void ObjectCopier::finish() {
    pdf_obj* body = nullptr;
    pdf_obj* ref = nullptr;
    fz_buffer* buffer = nullptr;
    fz_var(body);
    fz_var(ref);
    fz_var(buffer);
    while (queue_head_ < queue_len_) {
        const int src_num = queue_[queue_head_];
        const int dst_num = queue_[queue_head_ + 1];
        queue_head_ += 2;
        fz_try(ctx_) {
            pdf_obj* source = pdf_load_object(ctx_, src_, src_num);
            fz_try(ctx_) {
                body = copy_body(src_num, source);
            }
            fz_always(ctx_) {
                pdf_drop_obj(ctx_, source);
            }
            fz_catch(ctx_) {
                fz_rethrow(ctx_);
            }
            pdf_update_object(ctx_, dst_, dst_num, body);
            if (pdf_obj_num_is_stream(ctx_, src_, src_num)) {
                // Copied as stored: still compressed, already decrypted.
                buffer = pdf_load_raw_stream_number(ctx_, src_, src_num);
                ref = pdf_new_indirect(ctx_, dst_, dst_num, 0);
                pdf_update_stream(ctx_, dst_, ref, buffer, 1);
            }
        }
        fz_always(ctx_) {
            fz_drop_buffer(ctx_, buffer);
            pdf_drop_obj(ctx_, ref);
            pdf_drop_obj(ctx_, body);
            buffer = nullptr;
            ref = nullptr;
            body = nullptr;
        }
        fz_catch(ctx_) {
            fz_rethrow(ctx_);
        }
    }
    queue_head_ = queue_len_ = 0;
}

} // namespace engine::detail
