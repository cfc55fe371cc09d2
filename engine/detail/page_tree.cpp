#include "engine/detail/page_tree.h"

#include "engine/error.h"
#include "engine/work_progress.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_set>

namespace engine::detail {

KeptObjects::~KeptObjects() {
    for (pdf_obj* obj : objects_)
        pdf_drop_obj(ctx_, obj);
}

void KeptObjects::keep(fz_context* ctx, pdf_obj* obj) {
    ctx_ = ctx;
    objects_.push_back(nullptr); // may throw before MuPDF is touched
    objects_.back() = pdf_keep_obj(ctx, obj);
}

void shed_loaded_objects(fz_context* ctx, pdf_document* doc) {
    guarded(ctx, [&] {
        if (!pdf_has_unsaved_changes(ctx, doc))
            pdf_clear_xref(ctx, doc);
    });
}

namespace {

// A /Kids entry that lists a page object already listed before it.
struct Repeat {
    size_t page;   // its place among the pages found
    pdf_obj* node; // the node that lists it and its /Kids array, kept in `PageTreeScan::held`
    pdf_obj* kids;
    int index; // its entry there
};

struct PageTreeScan {
    KeptObjects pages; // every page listing reached, in order
    KeptObjects held;  // the nodes walked and their /Kids arrays
    std::vector<Repeat> repeats;
    bool agrees_with_mupdf{}; // MuPDF's page numbering gives exactly these pages
};

constexpr size_t MAX_INHERITANCE_DEPTH = 64;
// Pages read between two sheddings of the objects loaded.
constexpr size_t SHED_EVERY = 4096;

// One intermediate node being walked.
struct Frame {
    pdf_obj* node;       // the node itself, kept in `held`
    pdf_obj* kids;       // kept in `held`
    int length;          // entries in /Kids
    int next;            // next entry to look at
    size_t pages_before; // pages found before this node
    int claimed;         // its /Count
};

// What one /Kids entry is, read under one fz_try.
struct Kid {
    pdf_obj* obj = nullptr;  // as found in the array: a reference or a direct object
    pdf_obj* kids = nullptr; // its /Kids array when it is an intermediate node
    pdf_obj* dict = nullptr; // the node itself, resolved
    int kids_length = 0;
    int claimed = 0;   // its /Count when it is an intermediate node
    int number = 0;    // object number, 0 for a direct object
    bool node = false; // an intermediate node, as MuPDF's numbering tells them apart
    bool page = false; // a dictionary that can be a page
};

// Plain C calls only: this runs between setjmp and longjmp.
void read_kid(fz_context* ctx, pdf_obj* array, int index, Kid* out) {
    pdf_obj* kid = pdf_array_get(ctx, array, index);
    out->obj = kid;
    out->number = pdf_is_indirect(ctx, kid) ? pdf_to_num(ctx, kid) : 0;
    if (!pdf_is_dict(ctx, kid))
        return;
    pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
    // The same test MuPDF applies when it numbers pages, so both agree on what is a node.
    out->node = type ? pdf_name_eq(ctx, type, PDF_NAME(Pages))
                     : pdf_dict_get(ctx, kid, PDF_NAME(Kids)) && !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
    if (out->node) {
        out->dict = pdf_resolve_indirect(ctx, kid);
        out->kids = pdf_dict_get(ctx, kid, PDF_NAME(Kids));
        out->kids_length = pdf_array_len(ctx, out->kids);
        out->claimed = pdf_dict_get_int(ctx, kid, PDF_NAME(Count));
    } else {
        out->page = !type || pdf_name_eq(ctx, type, PDF_NAME(Page));
    }
}

bool try_read_kid(fz_context* ctx, pdf_obj* array, int index, Kid& kid) {
    bool ok = true;
    fz_try(ctx) {
        read_kid(ctx, array, index, &kid);
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

struct Root {
    pdf_obj* node = nullptr;
    pdf_obj* dict = nullptr; // resolved
    pdf_obj* kids = nullptr;
    int length = 0;
    int claimed = 0;
    int number = 0;
};

bool try_read_root(fz_context* ctx, pdf_document* doc, Root& root) {
    bool ok = true;
    fz_try(ctx) {
        root.node = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
        root.number = pdf_is_indirect(ctx, root.node) ? pdf_to_num(ctx, root.node) : 0;
        root.dict = pdf_resolve_indirect(ctx, root.node);
        root.kids = pdf_dict_get(ctx, root.node, PDF_NAME(Kids));
        root.length = pdf_array_len(ctx, root.kids);
        // MuPDF's page count is this entry read as a plain int.
        root.claimed = pdf_to_int(ctx, pdf_dict_get(ctx, root.node, PDF_NAME(Count)));
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

// Ends once `wanted` pages are found: the walk up to them is that of the whole tree, so they are
// the whole walk's first pages. With `shed`, the objects it loaded and nothing holds are dropped
// from MuPDF's cache as it goes (shed_loaded_objects); the nodes it walks are held, so the /Kids
// arrays it holds stay those of the nodes in the cache.
PageTreeScan scan_once(fz_context* ctx, pdf_document* doc, size_t wanted = SIZE_MAX, bool shed = false) {
    PageTreeScan scan;
    scan.agrees_with_mupdf = true;
    Root root;
    if (!try_read_root(ctx, doc, root) || !root.kids) {
        scan.agrees_with_mupdf = false;
        return scan;
    }
    // Arrays on the walk's path stay kept, so a repair that MuPDF starts while it loads a later
    // object cannot free them under the walk.
    KeptObjects& held = scan.held;
    std::unordered_set<int> seen;       // intermediate nodes
    std::unordered_set<int> seen_pages; // page objects
    if (root.number)
        seen.insert(root.number);
    held.keep(ctx, root.node);
    held.keep(ctx, root.dict);
    held.keep(ctx, root.kids);
    std::vector<Frame> path{{root.node, root.kids, root.length, 0, 0, root.claimed}};
    // A long document's walk is most of its opening, which "Annulla" (WorkScope) stops between
    // two entries.
    const WorkProgress& work = WorkScope::current();
    size_t steps = 0;
    while (!path.empty()) {
        if (++steps % 1024 == 0)
            work.check();
        Frame& frame = path.back();
        if (frame.next == frame.length) {
            if (frame.claimed < 0 || scan.pages.size() - frame.pages_before != size_t(frame.claimed))
                scan.agrees_with_mupdf = false;
            path.pop_back();
            continue;
        }
        Kid kid;
        const int index = frame.next++;
        if (!try_read_kid(ctx, frame.kids, index, kid) || (!kid.node && !kid.page)) {
            scan.agrees_with_mupdf = false; // unreadable, or no page at all
            continue;
        }
        // Each node once: a /Kids entry that points back at an ancestor, or at a subtree already
        // reached, adds nothing, so the pages found never outnumber the /Kids entries the file
        // holds. A page object listed again is another page, as other readers show it.
        if (kid.node && kid.number && !seen.insert(kid.number).second) {
            scan.agrees_with_mupdf = false;
            continue;
        }
        if (kid.node) {
            if (!kid.kids) {
                scan.agrees_with_mupdf = kid.claimed == 0 && scan.agrees_with_mupdf;
                continue;
            }
            // MuPDF looks up inherited attributes through at most about a hundred /Parent links
            // and refuses the page beyond; a flat tree puts every page one link from the root.
            if (path.size() >= MAX_INHERITANCE_DEPTH)
                scan.agrees_with_mupdf = false;
            held.keep(ctx, kid.obj);
            held.keep(ctx, kid.dict);
            held.keep(ctx, kid.kids);
            path.push_back({kid.obj, kid.kids, kid.kids_length, 0, scan.pages.size(), kid.claimed});
        } else {
            if (kid.number && !seen_pages.insert(kid.number).second)
                scan.repeats.push_back({scan.pages.size(), frame.node, frame.kids, index});
            scan.pages.keep(ctx, kid.obj);
            if (scan.pages.size() >= wanted)
                break;
            if (shed && scan.pages.size() % SHED_EVERY == 0)
                shed_loaded_objects(ctx, doc);
        }
    }
    return scan;
}

// Plain C calls only: puts on the page itself what it inherits from nodes that are about to be
// left behind. A cycle of /Parent entries makes MuPDF refuse the lookup: the page keeps what it has.
void copy_inherited(fz_context* ctx, pdf_obj* page) {
    fz_try(ctx) {
        pdf_flatten_inheritable_page_items(ctx, page);
    }
    fz_catch(ctx) {}
}

// Plain C calls only: makes `pages` the whole tree, one level deep.
void flatten(fz_context* ctx, pdf_document* doc, pdf_obj* const* pages, int count) {
    for (int i = 0; i < count; ++i)
        copy_inherited(ctx, pages[i]);
    write_flat_tree(ctx, doc, pages, count);
}

// Plain C calls only: gives every repeated listing a page object of its own, a copy of the one it
// lists (its direct parts copied too, what it refers to shared), put in the listing's place, so
// an edit of one page never shows on another.
void separate_repeats(fz_context* ctx, pdf_document* doc, pdf_obj** pages, const Repeat* repeats, int count) {
    pdf_obj* copy = nullptr;
    pdf_obj* ref = nullptr;
    fz_var(copy);
    fz_var(ref);
    fz_try(ctx) {
        for (int i = 0; i < count; ++i) {
            copy = pdf_deep_copy_obj(ctx, pdf_resolve_indirect(ctx, pages[repeats[i].page]));
            pdf_dict_put(ctx, copy, PDF_NAME(Parent), repeats[i].node);
            ref = pdf_add_object(ctx, doc, copy);
            pdf_array_put(ctx, repeats[i].kids, repeats[i].index, ref);
            pdf_drop_obj(ctx, pages[repeats[i].page]);
            pages[repeats[i].page] = ref;
            ref = nullptr;
            pdf_drop_obj(ctx, copy);
            copy = nullptr;
        }
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, copy);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

// Plain C calls only: rebuilds the cross-reference table from the objects the file holds, as MuPDF
// does itself when an object fails to parse, but not when a table merely lacks an object (tables
// that loop back on each other, say): there, the rebuilt table may be the one with the pages.
bool rebuild_xref(fz_context* ctx, pdf_document* doc) {
    bool ok = true;
    fz_try(ctx) {
        // As MuPDF before its own repair: lookups start again from the first table.
        if (doc->xref_index)
            memset(doc->xref_index, 0, sizeof(int) * size_t(doc->max_xref_len));
        pdf_repair_xref(ctx, doc);
        pdf_repair_obj_stms(ctx, doc);
        pdf_repair_trailer(ctx, doc);
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

// Walks the page tree from Root/Pages. Never throws on a damaged tree: what cannot be read is left
// out. Throws engine::Error only when memory runs out, engine::Cancelled when the work of the
// calling thread is cancelled.
PageTreeScan scan_page_tree(fz_context* ctx, pdf_document* doc, bool shed) {
    try {
        // MuPDF repairs a damaged file at most once, the first time it fails to load an object,
        // and may then rebuild what the walk has read so far: a walk during which that happened is
        // done again on the repaired file.
        const int repairs_before = doc->repair_attempted;
        PageTreeScan scan = scan_once(ctx, doc, SIZE_MAX, shed);
        if (doc->repair_attempted != repairs_before || scan.pages.size() == 0)
            scan = scan_once(ctx, doc, SIZE_MAX, shed);
        if (scan.pages.size() == 0 && !doc->repair_attempted && rebuild_xref(ctx, doc))
            scan = scan_once(ctx, doc, SIZE_MAX, shed);
        return scan;
    } catch (const std::bad_alloc&) {
        throw Error("memoria insufficiente per leggere l'albero delle pagine");
    }
}

} // namespace

KeptObjects first_page_listing(fz_context* ctx, pdf_document* doc) {
    try {
        const int repairs_before = doc->repair_attempted;
        PageTreeScan scan = scan_once(ctx, doc, 1);
        if (doc->repair_attempted != repairs_before)
            scan = scan_once(ctx, doc, 1);
        return std::move(scan.pages);
    } catch (const std::bad_alloc&) {
        throw Error("memoria insufficiente per leggere l'albero delle pagine");
    }
}

KeptObjects normalize_page_tree(fz_context* ctx, pdf_document* doc, bool* rewritten, bool shed) {
    PageTreeScan scan = scan_page_tree(ctx, doc, shed);
    const int count = int(scan.pages.size());
    if (rewritten)
        *rewritten = !scan.repeats.empty() || (!scan.agrees_with_mupdf && count > 0);
    if (!scan.repeats.empty()) {
        pdf_obj** pages = scan.pages.mutable_data();
        const Repeat* repeats = scan.repeats.data();
        const int repeated = int(scan.repeats.size());
        guarded(ctx, [&] { separate_repeats(ctx, doc, pages, repeats, repeated); });
    }
    if (!scan.agrees_with_mupdf && count > 0)
        guarded(ctx, [&] { flatten(ctx, doc, scan.pages.data(), count); });
    return std::move(scan.pages);
}

} // namespace engine::detail

namespace engine::detail {

namespace {

int by_object(const void* a, const void* b) {
    const int x = static_cast<const pdf_rev_page_map*>(a)->object;
    const int y = static_cast<const pdf_rev_page_map*>(b)->object;
    return (x > y) - (x < y);
}

// Plain C calls only.
void fill_page_numbers(fz_context* ctx, pdf_document* doc, pdf_obj* const* pages, int count) {
    int* forward = nullptr;
    pdf_rev_page_map* reverse = nullptr;
    fz_var(forward);
    fz_var(reverse);
    fz_try(ctx) {
        forward = static_cast<int*>(fz_malloc_array(ctx, count, int));
        reverse = static_cast<pdf_rev_page_map*>(fz_malloc_array(ctx, count, pdf_rev_page_map));
        for (int i = 0; i < count; ++i) {
            forward[i] = pdf_to_num(ctx, pages[i]);
            reverse[i].page = i;
            reverse[i].object = forward[i];
        }
        qsort(reverse, size_t(count), sizeof *reverse, by_object);
        doc->map_page_count = count;
        doc->fwd_page_map = forward;
        doc->rev_page_map = reverse;
        doc->page_map_nesting = 1;
        forward = nullptr;
        reverse = nullptr;
    }
    fz_always(ctx) {
        fz_free(ctx, forward);
        fz_free(ctx, reverse);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

} // namespace

KeptObjects pages_by_number(fz_context* ctx, pdf_document* doc, const std::vector<int>& numbers) {
    KeptObjects pages;
    for (int number : numbers) {
        pdf_obj* ref = nullptr;
        guarded(ctx, [&] { ref = pdf_new_indirect(ctx, doc, number, 0); });
        try {
            pages.keep(ctx, ref);
        } catch (...) {
            pdf_drop_obj(ctx, ref);
            throw;
        }
        pdf_drop_obj(ctx, ref);
    }
    return pages;
}

std::vector<int> numbers_of(fz_context* ctx, const KeptObjects& pages) {
    std::vector<int> numbers;
    numbers.reserve(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!pdf_is_indirect(ctx, pages[i]))
            return {};
        numbers.push_back(pdf_to_num(ctx, pages[i]));
    }
    return numbers;
}

void number_pages_from(fz_context* ctx, pdf_document* doc, const KeptObjects& pages) {
    if (doc->fwd_page_map || doc->page_map_nesting != 0 || pages.size() == 0)
        return;
    for (size_t i = 0; i < pages.size(); ++i)
        if (!pdf_is_indirect(ctx, pages[i]))
            return;
    pdf_obj* const* list = pages.data();
    const int count = int(pages.size());
    guarded(ctx, [&] { fill_page_numbers(ctx, doc, list, count); });
}

fz_page* load_numbered_page(fz_context* ctx, pdf_document* doc, pdf_obj* listed, int index) {
    pdf_obj* object = pdf_resolve_indirect(ctx, listed);
    const int before = object ? pdf_obj_refs(ctx, object) : 0;
    fz_page* page = fz_load_page(ctx, &doc->super, index);
    if (object && pdf_obj_refs(ctx, object) == before + 2)
        pdf_drop_obj(ctx, object);
    return page;
}

void forget_page_numbers(fz_context* ctx, pdf_document* doc) {
    fz_free(ctx, doc->fwd_page_map);
    fz_free(ctx, doc->rev_page_map);
    doc->fwd_page_map = nullptr;
    doc->rev_page_map = nullptr;
    doc->map_page_count = 0;
    doc->page_map_nesting = 0;
}

void write_flat_tree(fz_context* ctx, pdf_document* doc, pdf_obj* const* pages, int count) {
    pdf_obj* kids = nullptr;
    pdf_obj* node = nullptr;
    pdf_obj* ref = nullptr;
    fz_var(kids);
    fz_var(node);
    fz_var(ref);
    fz_try(ctx) {
        kids = pdf_new_array(ctx, doc, count);
        for (int i = 0; i < count; ++i)
            pdf_array_push(ctx, kids, pages[i]);
        node = pdf_new_dict(ctx, doc, 3);
        pdf_dict_put(ctx, node, PDF_NAME(Type), PDF_NAME(Pages));
        pdf_dict_put(ctx, node, PDF_NAME(Kids), kids);
        pdf_dict_put_int(ctx, node, PDF_NAME(Count), count);
        ref = pdf_add_object(ctx, doc, node);
        for (int i = 0; i < count; ++i)
            pdf_dict_put(ctx, pages[i], PDF_NAME(Parent), ref);
        pdf_dict_put(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(Pages), ref);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, node);
        pdf_drop_obj(ctx, kids);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

} // namespace engine::detail
