/*
 * Carries a source document's outline into the target in two stages. A first pass flattens the
 * linked outline dictionaries into an array that names children by index. The second prunes that
 * array against the pages seeded in the copier, gives each surviving entry an object number in the
 * target, fills its dictionary and hooks the chain onto the target's outline root. Pages must
 * therefore be seeded before the copy starts, and the source must stay open throughout, since the
 * array only borrows its objects. Objects the entries refer to are queued in the copier and
 * written by a last call to finish.
 */
#include "engine/detail/kept_outline.h"

#include "engine/detail/destinations.h"

#include <utility>
#include <vector>

namespace engine::detail {

namespace {

// Deeper entries are not read: no reader shows an outline nested further.
constexpr int MAX_DEPTH = 64;

// An entry of the outline that is written: one of the source's, or the root.
struct Entry {
    // Borrowed from the outline passed to copy_outline, which has to outlive the entries.
    const OutlineEntry* source = nullptr;
    // Set on a heading that ends up with nothing below it; the entry stays in the array so that
    // the indexes of the others hold.
    bool removed = false;
    // Object number in the target, 0 until copy_outline hands one out.
    int copy_num = 0;
    int visible = 0; // entries shown below it when every open entry is open
    std::vector<int> children;
};

// An entry still to be read, with the index of its parent in the result and its nesting level;
// top-level entries are at level 0.
struct Walk {
    pdf_obj* item;
    int parent;
    int depth;
};

struct Placed {
    int read;   // index in the outline as read
    int parent; // index in the entries written
};

// The entries of `outline` that are written, the root first, each after its parent.
std::vector<Entry> kept_entries(const ObjectCopier& copier, const std::vector<OutlineEntry>& outline) {
    // Index 0 stands for the outline root, so top-level entries need no special case as children.
    std::vector<Entry> entries(1);
    entries[0].source = &outline[0];
    std::vector<Placed> stack;
    const auto push_children = [&](int read, int parent) {
        const std::vector<int>& children = outline[size_t(read)].children;
        // Pushed in reverse because the stack gives back the last one first: children 4, 5, 6 are
        // pushed as 6, 5, 4 and read as 4, 5, 6.
        for (size_t k = children.size(); k-- > 0;)
            stack.push_back({children[k], parent});
    };
    push_children(0, 0);
    while (!stack.empty()) {
        const Placed placed = stack.back();
        stack.pop_back();
        const OutlineEntry& read = outline[size_t(placed.read)];
        // An entry that leads to a page left out gives its place to the entries below it.
        if (read.page < 0 || (read.page > 0 && copier.mapped(read.page) <= 0)) {
            // The children are pushed above the entry's waiting siblings, so they land exactly
            // where it stood: with A, B, C and B dropped, the result is A, B1, B2, C.
            push_children(placed.read, placed.parent);
            continue;
        }
        const int index = int(entries.size());
        Entry entry;
        entry.source = &read;
        entries.push_back(std::move(entry));
        // Reached by index after the push_back, which may have moved the array.
        entries[size_t(placed.parent)].children.push_back(index);
        push_children(placed.read, index);
    }
    // Children come after their parents, so one backward pass settles every heading.
    for (size_t i = entries.size(); i-- > 0;) {
        Entry& entry = entries[i];
        std::vector<int> kept;
        for (int c : entry.children)
            if (!entries[size_t(c)].removed)
                kept.push_back(c);
        entry.children = std::move(kept);
        // A parent has a lower index and is settled later, so it sees this flag: a chain of
        // headings with nothing kept at its end disappears whole.
        if (i > 0 && entry.source->heading && entry.children.empty())
            entry.removed = true;
        for (int c : entry.children) {
            const Entry& below = entries[size_t(c)];
            // An open child adds itself and what shows below it, a closed one only itself: an open
            // child with 3 visible and a closed one with 5 give 4 + 1 = 5.
            entry.visible += 1 + (below.source->open ? below.visible : 0);
        }
    }
    return entries;
}

} // namespace

std::vector<OutlineEntry> read_outline(fz_context* ctx, pdf_document* src) {
    std::vector<OutlineEntry> outline(1);
    pdf_obj* first = nullptr;
    int length = 0;
    guarded(ctx, [&] {
        first = pdf_dict_getp(ctx, pdf_trailer(ctx, src), "Root/Outlines/First");
        length = pdf_xref_len(ctx, src);
    });
    if (!first)
        return outline;
    // Indexed by object number, to recognise an entry reached a second time.
    std::vector<bool> seen(size_t(length) + 1);
    std::vector<Walk> stack{{first, 0, 0}};
    while (!stack.empty()) {
        const Walk walk = stack.back();
        stack.pop_back();
        bool usable = false;
        pdf_obj* next = nullptr;
        pdf_obj* child = nullptr;
        int num = 0;
        OutlineEntry entry;
        guarded(ctx, [&] {
            if (!pdf_is_dict(ctx, walk.item))
                return;
            // A direct dictionary keeps number 0 and is not tracked in `seen`.
            if (pdf_is_indirect(ctx, walk.item)) {
                num = pdf_to_num(ctx, walk.item);
                if (num <= 0 || num >= length)
                    return;
            }
            usable = true;
            next = pdf_dict_get(ctx, walk.item, PDF_NAME(Next));
            child = pdf_dict_get(ctx, walk.item, PDF_NAME(First));
            entry.item = walk.item;
            // A positive Count marks an open entry; a missing one reads as 0, hence closed.
            entry.open = pdf_dict_get_int(ctx, walk.item, PDF_NAME(Count)) > 0;
            entry.heading =
                !pdf_dict_get(ctx, walk.item, PDF_NAME(Dest)) && !pdf_dict_get(ctx, walk.item, PDF_NAME(A));
            entry.page = destination_page(ctx, src, walk.item, &entry.explicit_dest);
        });
        // Skipping here also abandons the item's Next and First, which ends a looping chain.
        if (!usable || (num > 0 && seen[size_t(num)]))
            continue; // visited already: the outline loops
        if (num > 0)
            seen[size_t(num)] = true;
        // The next sibling waits below the children, so the children come first.
        if (next)
            stack.push_back({next, walk.parent, walk.depth});
        const int index = int(outline.size());
        outline.push_back(std::move(entry));
        outline[size_t(walk.parent)].children.push_back(index);
        // Only going down raises the depth; a long row of siblings stays at one level and is read
        // to its end.
        if (child && walk.depth < MAX_DEPTH)
            stack.push_back({child, index, walk.depth + 1});
    }
    return outline;
}

namespace {

// Plain C under the caller's fz_try: the entry's own keys and its place among the copies.
void fill_entry(fz_context* ctx, ObjectCopier& copier, const std::vector<Entry>& entries, const Entry& entry,
                pdf_obj* copy, pdf_obj* parent_ref, int prev, int next) {
    pdf_document* dst = copier.target();
    static pdf_obj* const kept_keys[] = {PDF_NAME(Title), PDF_NAME(C), PDF_NAME(F)};
    for (pdf_obj* key : kept_keys) {
        pdf_obj* value = pdf_dict_get(ctx, entry.source->item, key);
        if (value)
            pdf_dict_put_drop(ctx, copy, key, copier.copy(value));
    }
    // An entry leading to a page gets a destination rebuilt for the copied page; one with page 0
    // keeps its action or, lacking that, its Dest, copied as it is.
    if (entry.source->page > 0) {
        repoint(ctx, copier, copy, entry.source->explicit_dest);
    } else if (pdf_obj* action = pdf_dict_get(ctx, entry.source->item, PDF_NAME(A))) {
        pdf_dict_put_drop(ctx, copy, PDF_NAME(A), copier.copy(action));
    } else if (pdf_obj* dest = pdf_dict_get(ctx, entry.source->item, PDF_NAME(Dest))) {
        pdf_dict_put_drop(ctx, copy, PDF_NAME(Dest), copier.copy(dest));
    }
    pdf_dict_put(ctx, copy, PDF_NAME(Parent), parent_ref);
    // 0 means no neighbour on that side, so the key is left out.
    if (prev)
        pdf_dict_put_drop(ctx, copy, PDF_NAME(Prev), pdf_new_indirect(ctx, dst, prev, 0));
    if (next)
        pdf_dict_put_drop(ctx, copy, PDF_NAME(Next), pdf_new_indirect(ctx, dst, next, 0));
    if (!entry.children.empty()) {
        pdf_dict_put_drop(ctx, copy, PDF_NAME(First),
                          pdf_new_indirect(ctx, dst, entries[size_t(entry.children.front())].copy_num, 0));
        pdf_dict_put_drop(ctx, copy, PDF_NAME(Last),
                          pdf_new_indirect(ctx, dst, entries[size_t(entry.children.back())].copy_num, 0));
        // Written only when children remain, and counted from those kept, not from the source's
        // Count. The sign carries the open state.
        pdf_dict_put_int(ctx, copy, PDF_NAME(Count),
                         entry.source->open ? entry.visible : -int(entry.children.size()));
    }
}

} // namespace

void copy_outline(fz_context* ctx, ObjectCopier& copier, const std::vector<OutlineEntry>& outline) {
    std::vector<Entry> entries = kept_entries(copier, outline);
    const Entry& top = entries.front();
    // Leaves before the target is touched, so a source with nothing to keep adds no empty outline.
    if (top.children.empty())
        return;
    pdf_document* dst = copier.target();

    pdf_obj* root = nullptr;
    guarded(ctx, [&] {
        pdf_obj* catalog = pdf_dict_get(ctx, pdf_trailer(ctx, dst), PDF_NAME(Root));
        root = pdf_dict_get(ctx, catalog, PDF_NAME(Outlines));
        if (!root) {
            pdf_obj* dict = pdf_new_dict(ctx, dst, 4);
            fz_try(ctx) {
                pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Outlines));
                pdf_dict_put_drop(ctx, catalog, PDF_NAME(Outlines), pdf_add_object(ctx, dst, dict));
            }
            fz_always(ctx) {
                pdf_drop_obj(ctx, dict);
            }
            fz_catch(ctx) {
                fz_rethrow(ctx);
            }
            // Read back from the catalog, which holds the reference: `root` is borrowed and stays
            // usable after `dict` is dropped.
            root = pdf_dict_get(ctx, catalog, PDF_NAME(Outlines));
        }
    });
    // All numbers are handed out before any entry is filled, because First and Next point to
    // entries written later.
    for (size_t i = 1; i < entries.size(); ++i)
        if (!entries[i].removed)
            guarded(ctx, [&] { entries[i].copy_num = pdf_create_object(ctx, dst); });

    // Goes parent by parent, since an entry's neighbours are known only from its parent's list of
    // children.
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& parent = entries[i];
        if (parent.removed)
            continue;
        for (size_t k = 0; k < parent.children.size(); ++k) {
            const Entry& entry = entries[size_t(parent.children[k])];
            const int prev = k > 0 ? entries[size_t(parent.children[k - 1])].copy_num : 0;
            const int next =
                k + 1 < parent.children.size() ? entries[size_t(parent.children[k + 1])].copy_num : 0;
            pdf_obj* copy = nullptr;
            pdf_obj* parent_ref = nullptr;
            guarded(ctx, [&] {
                // Both are assigned inside fz_try and read in fz_always, so they must survive the
                // jump an error makes.
                fz_var(copy);
                fz_var(parent_ref);
                fz_try(ctx) {
                    copy = pdf_new_dict(ctx, dst, 8);
                    // The root is kept once more so that the drop below is balanced in both cases.
                    parent_ref =
                        i == 0 ? pdf_keep_obj(ctx, root) : pdf_new_indirect(ctx, dst, parent.copy_num, 0);
                    fill_entry(ctx, copier, entries, entry, copy, parent_ref, prev, next);
                    pdf_update_object(ctx, dst, entry.copy_num, copy);
                }
                fz_always(ctx) {
                    pdf_drop_obj(ctx, parent_ref);
                    pdf_drop_obj(ctx, copy);
                }
                fz_catch(ctx) {
                    fz_rethrow(ctx);
                }
            });
        }
    }

    // After the entries of the sources before this one.
    const int first = entries[size_t(top.children.front())].copy_num;
    const int last = entries[size_t(top.children.back())].copy_num;
    const int visible = top.visible;
    guarded(ctx, [&] {
        // Has to be read before Last is overwritten below; a root just made has none, and then the
        // new chain becomes its First.
        pdf_obj* previous = pdf_dict_get(ctx, root, PDF_NAME(Last));
        if (pdf_is_dict(ctx, previous)) {
            pdf_dict_put_drop(ctx, previous, PDF_NAME(Next), pdf_new_indirect(ctx, dst, first, 0));
            // The chain's first entry was filled without a Prev, so the link back is added to the
            // stored object here.
            pdf_obj* copy = pdf_load_object(ctx, dst, first);
            fz_try(ctx) {
                pdf_dict_put(ctx, copy, PDF_NAME(Prev), previous);
            }
            fz_always(ctx) {
                pdf_drop_obj(ctx, copy);
            }
            fz_catch(ctx) {
                fz_rethrow(ctx);
            }
        } else {
            pdf_dict_put_drop(ctx, root, PDF_NAME(First), pdf_new_indirect(ctx, dst, first, 0));
        }
        pdf_dict_put_drop(ctx, root, PDF_NAME(Last), pdf_new_indirect(ctx, dst, last, 0));
        // Adds to what earlier sources left: 5 visible entries and 3 new ones give 8, and a
        // missing Count reads as 0.
        pdf_dict_put_int(ctx, root, PDF_NAME(Count), pdf_dict_get_int(ctx, root, PDF_NAME(Count)) + visible);
    });
    // Copied titles, actions and destinations may refer to objects that are only queued so far;
    // without this their numbers would stay empty in the target.
    guarded(ctx, [&] { copier.finish(); });
}

} // namespace engine::detail
