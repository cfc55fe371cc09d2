#include "engine/detail/object_sweep.h"

#include "engine/error.h"
#include "engine/work_progress.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine::detail {

namespace {

enum State : unsigned char { UNSEEN, OPEN, DONE, MISSING };

// What loading one object found, read under one fz_try.
struct Loaded {
    pdf_obj* obj = nullptr; // a new reference, or null when the object cannot be had
    bool stream = false;
    int gen = 0; // the generation it is written with
};

// Plain C calls only: puts a stream's /Length held in an object of its own in the dictionary
// itself (the writer measures streams anew), so that object is no longer needed. A length that
// cannot be read stays as it is.
void bake_length(fz_context* ctx, pdf_obj* obj) {
    fz_try(ctx) {
        pdf_obj* length = pdf_dict_get(ctx, obj, PDF_NAME(Length));
        if (pdf_is_indirect(ctx, length))
            pdf_dict_put_int(ctx, obj, PDF_NAME(Length), pdf_to_int64(ctx, length));
    }
    fz_catch(ctx) {}
}

// Plain C calls only.
void load_object(fz_context* ctx, pdf_document* doc, int num, Loaded* out) {
    pdf_obj* obj = nullptr;
    fz_var(obj);
    fz_try(ctx) {
        obj = pdf_load_object(ctx, doc, num);
        if (pdf_is_null(ctx, obj)) {
            pdf_drop_obj(ctx, obj);
            obj = nullptr;
        } else {
            out->stream = pdf_obj_num_is_stream(ctx, doc, num) != 0;
            pdf_xref_entry* entry = pdf_get_xref_entry_no_null(ctx, doc, num);
            // An object from an object stream is written with generation 0, any other with its own.
            out->gen = entry->type == 'o' ? 0 : entry->gen;
        }
    }
    fz_catch(ctx) {
        pdf_drop_obj(ctx, obj);
        obj = nullptr;
    }
    if (obj && out->stream)
        bake_length(ctx, obj);
    out->obj = obj;
}

// A dictionary or array being walked without recursion: its entries up to `next` are done.
struct OpenContainer {
    pdf_obj* container;
    int length;
    int next;
    bool dict;
};

// Calls `on_reference(container, index, reference)` for every reference inside `root`'s direct
// parts (`root` itself included when it is one), with a stack of its own. Direct objects never
// resolve anything, so nothing here touches MuPDF's loader.
template <typename OnReference, typename OnContainer>
void walk_direct(fz_context* ctx, pdf_obj* root, OnReference&& on_reference, OnContainer&& enter) {
    if (pdf_is_indirect(ctx, root)) {
        on_reference(nullptr, 0, root);
        return;
    }
    std::vector<OpenContainer> stack;
    auto push = [&](pdf_obj* obj) {
        if (pdf_is_dict(ctx, obj)) {
            if (enter(obj))
                stack.push_back({obj, pdf_dict_len(ctx, obj), 0, true});
        } else if (pdf_is_array(ctx, obj)) {
            if (enter(obj))
                stack.push_back({obj, pdf_array_len(ctx, obj), 0, false});
        }
    };
    push(root);
    while (!stack.empty()) {
        OpenContainer& top = stack.back();
        if (top.next == top.length) {
            stack.pop_back();
            continue;
        }
        const int i = top.next++;
        pdf_obj* container = top.container;
        pdf_obj* value = top.dict ? pdf_dict_get_val(ctx, container, i) : pdf_array_get(ctx, container, i);
        if (pdf_is_indirect(ctx, value))
            on_reference(container, i, value);
        else
            push(value); // may move `top`
    }
}

// Writes `root`'s direct structure into `out` in a form where two objects give the same bytes
// exactly when they are the same object; a reference is written as `ref(number)` gives it.
template <typename RefKey> void serialize(fz_context* ctx, pdf_obj* root, std::string& out, RefKey&& ref) {
    auto put_int = [&](int64_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
    auto scalar = [&](pdf_obj* obj) {
        if (pdf_is_indirect(ctx, obj)) {
            ref(obj);
        } else if (pdf_is_null(ctx, obj)) {
            out += 'n';
        } else if (pdf_is_bool(ctx, obj)) {
            out += pdf_to_bool(ctx, obj) ? 't' : 'f';
        } else if (pdf_is_int(ctx, obj)) {
            out += 'i';
            put_int(pdf_to_int64(ctx, obj));
        } else if (pdf_is_real(ctx, obj)) {
            const float v = pdf_to_real(ctx, obj);
            out += 'd';
            out.append(reinterpret_cast<const char*>(&v), sizeof v);
        } else if (pdf_is_name(ctx, obj)) {
            out += '/';
            out += pdf_to_name(ctx, obj);
            out += '\0';
        } else if (pdf_is_string(ctx, obj)) {
            const size_t length = pdf_to_str_len(ctx, obj);
            out += 's';
            put_int(int64_t(length));
            out.append(pdf_to_str_buf(ctx, obj), length);
        } else {
            out += '?';
        }
    };
    std::vector<OpenContainer> stack;
    auto push = [&](pdf_obj* obj) {
        if (!pdf_is_indirect(ctx, obj) && pdf_is_dict(ctx, obj)) {
            out += '<';
            stack.push_back({obj, pdf_dict_len(ctx, obj), 0, true});
        } else if (!pdf_is_indirect(ctx, obj) && pdf_is_array(ctx, obj)) {
            out += '[';
            stack.push_back({obj, pdf_array_len(ctx, obj), 0, false});
        } else {
            scalar(obj);
        }
    };
    push(root);
    while (!stack.empty()) {
        OpenContainer& top = stack.back();
        if (top.next == top.length) {
            out += top.dict ? '>' : ']';
            stack.pop_back();
            continue;
        }
        const int i = top.next++;
        pdf_obj* container = top.container;
        if (top.dict) {
            scalar(pdf_dict_get_key(ctx, container, i));
            push(pdf_dict_get_val(ctx, container, i)); // may move `top`
        } else {
            push(pdf_array_get(ctx, container, i));
        }
    }
}

// Whether an object may be folded into an identical one: not when it is something whose identity
// counts (two identical pages are two pages; two identical annotations, fields, bookmarks or
// layers are two of them), which such objects tell by their type or by the keys that place them
// in a tree of their own or on a page.
bool may_merge(fz_context* ctx, pdf_obj* obj) {
    if (pdf_is_indirect(ctx, obj) || !pdf_is_dict(ctx, obj))
        return true;
    static const char* const identity_types[] = {
        "Page", "Pages", "Annot",  "Catalog", "StructElem", "StructTreeRoot", "Outlines", "OCG", "OCMD",
        "Sig",  "Bead",  "Thread", "MCR",     "OBJR"};
    pdf_obj* type = pdf_dict_get(ctx, obj, PDF_NAME(Type));
    if (pdf_is_name(ctx, type)) {
        const char* name = pdf_to_name(ctx, type);
        for (const char* identity : identity_types)
            if (std::strcmp(name, identity) == 0)
                return false;
    }
    static pdf_obj* const placing_keys[] = {PDF_NAME(Parent),   PDF_NAME(P),           PDF_NAME(Kids),
                                            PDF_NAME(First),    PDF_NAME(Last),        PDF_NAME(Next),
                                            PDF_NAME(Prev),     PDF_NAME(Rect),        PDF_NAME(FT),
                                            PDF_NAME(MediaBox), PDF_NAME(StructParent)};
    for (pdf_obj* key : placing_keys)
        if (pdf_dict_get(ctx, obj, key))
            return false;
    return true;
}

// Plain C calls only: a stream's raw bytes (decrypted, still compressed), or null when they
// cannot be read.
fz_buffer* raw_stream(fz_context* ctx, pdf_document* doc, int num) {
    fz_buffer* buffer = nullptr;
    fz_var(buffer);
    fz_try(ctx) {
        buffer = pdf_load_raw_stream_number(ctx, doc, num);
    }
    fz_catch(ctx) {
        buffer = nullptr;
    }
    return buffer;
}

struct BufferOwner {
    fz_context* ctx;
    fz_buffer* buffer;
    ~BufferOwner() { fz_drop_buffer(ctx, buffer); }
    std::string_view bytes() const {
        if (!buffer)
            return {};
        unsigned char* data = nullptr;
        const size_t length = fz_buffer_storage(ctx, buffer, &data);
        return {reinterpret_cast<const char*>(data), length};
    }
};

// The direct containers already rewritten: a set of addresses in one table, open addressing,
// so that the hundreds of thousands of a long document cost no allocation each, and dropping the
// set costs one free.
class PointerSet {
public:
    explicit PointerSet(size_t expected) : slots_(capacity_for(expected), nullptr) {}

    // True when `p` was not in the set yet.
    bool insert(const void* p) {
        if ((size_ + 1) * 2 > slots_.size())
            grow();
        if (!place(slots_, p))
            return false;
        ++size_;
        return true;
    }

private:
    std::vector<const void*> slots_;
    size_t size_ = 0;

    static size_t capacity_for(size_t expected) {
        size_t capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        return capacity;
    }
    // Fibonacci hashing: the low bits of an address are alike for every allocation.
    static size_t slot_of(const void* p, size_t mask) {
        return size_t((std::uint64_t(reinterpret_cast<std::uintptr_t>(p)) * 0x9E3779B97F4A7C15ull) >> 32) &
               mask;
    }
    static bool place(std::vector<const void*>& slots, const void* p) {
        const size_t mask = slots.size() - 1;
        for (size_t i = slot_of(p, mask);; i = (i + 1) & mask) {
            if (slots[i] == p)
                return false;
            if (!slots[i]) {
                slots[i] = p;
                return true;
            }
        }
    }
    void grow() {
        std::vector<const void*> larger(slots_.size() * 2, nullptr);
        for (const void* p : slots_)
            if (p)
                place(larger, p);
        slots_.swap(larger);
    }
};

class Sweep {
public:
    Sweep(fz_context* ctx, pdf_document* doc, bool fold) : ctx_(ctx), doc_(doc), fold_(fold) {}
    ~Sweep() { drop_loaded(); }

    std::vector<int> run() {
        const int repairs_before = doc_->repair_attempted;
        mark();
        // MuPDF repairs a damaged file the first time an object fails to load, and may renumber
        // what the walk has read so far: a walk during which that happened is done again.
        if (doc_->repair_attempted != repairs_before)
            mark();
        merge();
        number();
        rewrite();
        return renumbered_;
    }

private:
    fz_context* ctx_;
    pdf_document* doc_;
    bool fold_;
    int length_ = 0;
    std::vector<unsigned char> state_;
    std::vector<pdf_obj*> objects_; // kept while the sweep runs
    std::vector<unsigned char> stream_;
    std::vector<int> gen_;
    std::vector<int> order_;    // every object reached, each after the objects it refers to
    std::vector<int> position_; // in order_
    std::vector<int> same_as_;  // the object each one is folded into (itself when kept)
    std::vector<int> renumbered_;
    int encrypt_ = 0;

    void drop_loaded() {
        for (pdf_obj* obj : objects_)
            pdf_drop_obj(ctx_, obj);
        objects_.clear();
    }

    bool valid(int num) const { return num > 0 && num < length_; }

    // The sweep is most of a long document's save: "Annulla" stops it every thousand
    // objects. Once the rewriting has begun the document is left part-way, as after any
    // failure, and the cancelled work drops it.
    static void stop_when_cancelled(size_t& steps) {
        if (++steps % 1024 == 0)
            WorkScope::current().check();
    }

    // Loads `num` and gives the numbers it refers to, or false when it cannot be had.
    bool open(int num, std::vector<int>& children) {
        Loaded loaded;
        load_object(ctx_, doc_, num, &loaded);
        if (!loaded.obj)
            return false;
        objects_[size_t(num)] = loaded.obj;
        stream_[size_t(num)] = loaded.stream;
        gen_[size_t(num)] = loaded.gen;
        walk_direct(
            ctx_, loaded.obj, [&](pdf_obj*, int, pdf_obj* ref) { children.push_back(pdf_to_num(ctx_, ref)); },
            [](pdf_obj*) { return true; });
        return true;
    }

    void mark() {
        drop_loaded();
        length_ = pdf_xref_len(ctx_, doc_);
        state_.assign(size_t(length_), UNSEEN);
        objects_.assign(size_t(length_), nullptr);
        stream_.assign(size_t(length_), 0);
        gen_.assign(size_t(length_), 0);
        order_.clear();

        pdf_obj* trailer = pdf_trailer(ctx_, doc_);
        pdf_obj* encrypt = pdf_dict_get(ctx_, trailer, PDF_NAME(Encrypt));
        encrypt_ = pdf_is_indirect(ctx_, encrypt) ? pdf_to_num(ctx_, encrypt) : 0;

        struct Frame {
            int num;
            std::vector<int> children;
            size_t next = 0;
        };
        std::vector<Frame> path;
        path.push_back({0, {}, 0});
        walk_direct(
            ctx_, trailer,
            [&](pdf_obj*, int, pdf_obj* ref) { path.back().children.push_back(pdf_to_num(ctx_, ref)); },
            [](pdf_obj*) { return true; });
        size_t steps = 0;
        while (!path.empty()) {
            stop_when_cancelled(steps);
            Frame& top = path.back();
            if (top.next == top.children.size()) {
                if (top.num) {
                    state_[size_t(top.num)] = DONE;
                    order_.push_back(top.num);
                }
                path.pop_back();
                continue;
            }
            const int child = top.children[top.next++];
            if (!valid(child) || state_[size_t(child)] != UNSEEN)
                continue;
            Frame frame{child, {}, 0};
            if (!open(child, frame.children)) {
                state_[size_t(child)] = MISSING;
                continue;
            }
            state_[size_t(child)] = OPEN;
            path.push_back(std::move(frame)); // `top` is not used after this
        }
    }

    bool reached(int num) const { return valid(num) && state_[size_t(num)] == DONE; }

    bool same_bytes(int a, int b) {
        BufferOwner first{ctx_, raw_stream(ctx_, doc_, a)};
        BufferOwner second{ctx_, raw_stream(ctx_, doc_, b)};
        return first.buffer && second.buffer && first.bytes() == second.bytes();
    }

    // Children before parents: an object is compared by the objects its references are folded
    // into, so a font whose descriptor and font file repeat another's folds whole in one pass.
    // A reference back up a cycle is compared by its own number.
    void merge() {
        position_.assign(size_t(length_), -1);
        same_as_.assign(size_t(length_), 0);
        for (size_t i = 0; i < order_.size(); ++i) {
            position_[size_t(order_[i])] = int(i);
            same_as_[size_t(order_[i])] = order_[i];
        }
        if (!fold_)
            return; // every object kept is its own
        std::unordered_map<std::string, int> first_of;
        std::string key;
        size_t steps = 0;
        for (const int num : order_) {
            stop_when_cancelled(steps);
            pdf_obj* obj = objects_[size_t(num)];
            if (num == encrypt_ || !may_merge(ctx_, obj))
                continue;
            key.clear();
            const int here = position_[size_t(num)];
            serialize(ctx_, obj, key, [&](pdf_obj* ref) {
                const int target = pdf_to_num(ctx_, ref);
                if (!reached(target)) {
                    key += 'n'; // written as null
                } else if (position_[size_t(target)] < here) {
                    key += 'R';
                    const int32_t folded = same_as_[size_t(target)];
                    key.append(reinterpret_cast<const char*>(&folded), sizeof folded);
                } else {
                    key += 'Q';
                    const int32_t own = target;
                    key.append(reinterpret_cast<const char*>(&own), sizeof own);
                }
            });
            if (stream_[size_t(num)]) {
                BufferOwner bytes{ctx_, raw_stream(ctx_, doc_, num)};
                if (!bytes.buffer)
                    continue; // unreadable: kept as it is, compared with nothing
                const std::string_view data = bytes.bytes();
                const uint64_t length = data.size();
                const uint64_t hash = std::hash<std::string_view>{}(data);
                key += 'S';
                key.append(reinterpret_cast<const char*>(&length), sizeof length);
                key.append(reinterpret_cast<const char*>(&hash), sizeof hash);
            }
            auto [found, inserted] = first_of.try_emplace(key, num);
            if (inserted)
                continue;
            // Streams alike in dictionary, length and hash are compared byte for byte.
            if (stream_[size_t(num)] && !same_bytes(found->second, num))
                continue;
            same_as_[size_t(num)] = found->second;
        }
    }

    void number() {
        renumbered_.assign(size_t(length_), 0);
        int next = 1;
        for (int num = 1; num < length_; ++num)
            if (reached(num) && same_as_[size_t(num)] == num)
                renumbered_[size_t(num)] = next++;
        for (int num = 1; num < length_; ++num)
            if (reached(num) && same_as_[size_t(num)] != num)
                renumbered_[size_t(num)] = renumbered_[size_t(same_as_[size_t(num)])];
    }

    // The reference that replaces `ref`: null for an object that does not exist.
    pdf_obj* replacement(pdf_obj* ref, bool& changed) {
        const int target = pdf_to_num(ctx_, ref);
        if (!reached(target)) {
            changed = true;
            return PDF_NULL;
        }
        const int kept = same_as_[size_t(target)];
        const int num = renumbered_[size_t(target)];
        const int gen = gen_[size_t(kept)];
        changed = num != target || gen != pdf_to_gen(ctx_, ref);
        if (!changed)
            return ref;
        pdf_obj* fresh = nullptr;
        guarded(ctx_, [&] { fresh = pdf_new_indirect(ctx_, doc_, num, gen); });
        return fresh;
    }

    void rewrite_references(pdf_obj* root, int num, PointerSet& visited) {
        walk_direct(
            ctx_, root,
            [&](pdf_obj* container, int index, pdf_obj* ref) {
                bool changed = false;
                pdf_obj* fresh = replacement(ref, changed);
                if (!changed)
                    return;
                guarded(ctx_, [&] {
                    if (!container)
                        pdf_update_object(ctx_, doc_, num, fresh);
                    else if (pdf_is_array(ctx_, container))
                        pdf_array_put(ctx_, container, index, fresh);
                    else if (fresh == PDF_NULL)
                        pdf_dict_put_val_null(ctx_, container, index);
                    else
                        pdf_dict_put(ctx_, container, pdf_dict_get_key(ctx_, container, index), fresh);
                });
                pdf_drop_obj(ctx_, fresh);
            },
            // A direct array or dictionary shared by two objects is rewritten once.
            [&](pdf_obj* container) { return visited.insert(container); });
    }

    // A page's content stream that is not there draws nothing, but a null in its /Contents array
    // makes poppler draw none of the page's streams and qpdf refuse the file: such entries leave
    // the array. Done before the references are renumbered, while they still name what they did.
    void drop_missing_contents() {
        size_t steps = 0;
        for (const int num : order_) {
            stop_when_cancelled(steps);
            pdf_obj* page = objects_[size_t(num)];
            if (!pdf_is_dict(ctx_, page) || pdf_is_indirect(ctx_, page))
                continue;
            pdf_obj* type = pdf_dict_get(ctx_, page, PDF_NAME(Type));
            if (!pdf_name_eq(ctx_, type, PDF_NAME(Page)))
                continue;
            pdf_obj* contents = pdf_dict_get(ctx_, page, PDF_NAME(Contents));
            if (pdf_is_indirect(ctx_, contents)) {
                const int target = pdf_to_num(ctx_, contents);
                contents = reached(target) ? objects_[size_t(target)] : nullptr;
            }
            if (!contents || pdf_is_indirect(ctx_, contents) || !pdf_is_array(ctx_, contents))
                continue;
            for (int i = pdf_array_len(ctx_, contents); i-- > 0;) {
                pdf_obj* entry = pdf_array_get(ctx_, contents, i);
                const bool missing = pdf_is_indirect(ctx_, entry) ? !reached(pdf_to_num(ctx_, entry))
                                                                  : pdf_is_null(ctx_, entry);
                if (missing)
                    guarded(ctx_, [&] { pdf_array_delete(ctx_, contents, i); });
            }
        }
    }

    void rewrite() {
        drop_missing_contents();
        // Every object holds a few direct arrays and dictionaries: room for them from the start,
        // rather than the table built again each time it doubles.
        PointerSet visited(order_.size() * 2);
        size_t steps = 0;
        for (const int num : order_) {
            stop_when_cancelled(steps);
            if (same_as_[size_t(num)] == num)
                rewrite_references(objects_[size_t(num)], num, visited);
        }
        // The trailer last: the first change of an object may have started a new section of the
        // cross-reference table with a trailer of its own, the one MuPDF then writes from.
        pdf_obj* trailer = pdf_trailer(ctx_, doc_);
        rewrite_references(trailer, 0, visited);
        if (pdf_trailer(ctx_, doc_) != trailer)
            rewrite_references(pdf_trailer(ctx_, doc_), 0, visited);
        renumber_open_pages();
        // Tables that hold references by their old numbers: MuPDF builds them again when needed.
        pdf_drop_ocg(ctx_, doc_);
        doc_->ocg = nullptr;
        pdf_drop_resource_tables(ctx_, doc_);
        doc_->resources.fonts = nullptr;
        move_entries();
    }

    void renumber_open_pages() {
        for (fz_page* page = doc_->super.open; page; page = page->next) {
            pdf_page* pdf_page_of = reinterpret_cast<pdf_page*>(page);
            if (!page->doc || !pdf_is_indirect(ctx_, pdf_page_of->obj))
                continue;
            bool changed = false;
            pdf_obj* fresh = replacement(pdf_page_of->obj, changed);
            if (!changed)
                continue;
            pdf_drop_obj(ctx_, pdf_page_of->obj);
            pdf_page_of->obj = fresh;
        }
    }

    void move_entries() {
        int kept = 0;
        for (int num = 1; num < length_; ++num)
            kept = std::max(kept, renumbered_[size_t(num)]);
        const int count = kept + 1;
        pdf_document* doc = doc_;
        fz_context* ctx = ctx_;
        const int* renumbered = renumbered_.data();
        const int* same_as = same_as_.data();
        const unsigned char* state = state_.data();
        const int length = length_;
        guarded(ctx, [&] {
            pdf_xref_entry* table = static_cast<pdf_xref_entry*>(fz_malloc_array(ctx, count, pdf_xref_entry));
            std::memset(static_cast<void*>(table), 0, sizeof(pdf_xref_entry) * size_t(count));
            table[0] = *pdf_get_xref_entry_no_null(ctx, doc, 0);
            table[0].obj = nullptr;
            table[0].stm_buf = nullptr;
            for (int num = 1; num < length; ++num) {
                if (state[num] != DONE || same_as[num] != num)
                    continue;
                pdf_xref_entry* entry = pdf_get_xref_entry_no_null(ctx, doc, num);
                const int to = renumbered[num];
                table[to] = *entry;
                if (entry->obj)
                    pdf_set_obj_parent(ctx, entry->obj, to);
                entry->obj = nullptr;
                entry->stm_buf = nullptr;
            }
            pdf_replace_xref(ctx, doc, table, count);
        });
    }
};

} // namespace

std::vector<int> sweep_objects(fz_context* ctx, pdf_document* doc, bool fold) {
    try {
        Sweep sweep(ctx, doc, fold);
        return sweep.run();
    } catch (const std::bad_alloc&) {
        throw Error("memoria insufficiente per salvare il documento");
    }
}

} // namespace engine::detail
