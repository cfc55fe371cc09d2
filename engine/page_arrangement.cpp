#include "engine/page_arrangement.h"

#include "engine/document_access.h"
#include "engine/error.h"

#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

using detail::guarded;
using detail::KeptObjects;

namespace {

using Numbers = std::unordered_set<int>;

// Outlines and form fields nest; deeper than this a damaged or hostile file is left as it is.
constexpr int MAX_NESTING = 64;

// Runs plain MuPDF reads of a part of the file that may be damaged; false when MuPDF failed, and
// the caller then treats that part as absent rather than failing the whole edit.
template <typename Calls> bool tolerant(fz_context* ctx, Calls&& calls) {
    bool ok = true;
    fz_try(ctx) {
        calls();
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

int number_of(fz_context* ctx, pdf_obj* obj) {
    return pdf_is_indirect(ctx, obj) ? pdf_to_num(ctx, obj) : 0;
}

// The object number of the page a link annotation or a bookmark leads to inside this document,
// through /Dest or a GoTo action, a named destination looked up; 0 when it leads to none.
int destination_page(fz_context* ctx, pdf_document* doc, pdf_obj* item) {
    int page = 0;
    tolerant(ctx, [&] {
        pdf_obj* dest = pdf_dict_get(ctx, item, PDF_NAME(Dest));
        if (!dest) {
            pdf_obj* action = pdf_dict_get(ctx, item, PDF_NAME(A));
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
                dest = pdf_dict_get(ctx, action, PDF_NAME(D));
        }
        if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest))
            dest = pdf_lookup_dest(ctx, doc, dest);
        if (pdf_is_dict(ctx, dest))
            dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
        pdf_obj* target = pdf_array_get(ctx, dest, 0);
        if (pdf_is_indirect(ctx, target))
            page = pdf_to_num(ctx, target);
    });
    return page;
}

// Plain C under the caller's fz_try: makes `pages` the whole tree, one level deep. The pages
// already carry what they inherited (copy_inherited).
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

// Puts on the page itself what it inherits from the nodes the flat tree leaves behind. A cycle of
// /Parent entries makes MuPDF refuse the lookup: the page keeps what it has.
void copy_inherited(fz_context* ctx, pdf_obj* page) {
    tolerant(ctx, [&] { pdf_flatten_inheritable_page_items(ctx, page); });
}

// The document now holds `pages`, in order: the tree is written so, and the document's own list
// of its pages follows.
void hold_pages(fz_context* ctx, Document& doc, KeptObjects pages) {
    pdf_document* pdf = detail::pdf_of(doc);
    guarded(ctx, [&] { write_flat_tree(ctx, pdf, pages.data(), int(pages.size())); });
    detail::page_objects(doc) = std::move(pages);
}

// ---- Copies of pages --------------------------------------------------------------------------

// The keys of a form field, as against those of its widget.
pdf_obj* const FIELD_KEYS[] = {PDF_NAME(FT), PDF_NAME(Parent), PDF_NAME(T),  PDF_NAME(TU), PDF_NAME(Ff),
                               PDF_NAME(V),  PDF_NAME(DV),     PDF_NAME(Opt), PDF_NAME(TI), PDF_NAME(I),
                               PDF_NAME(MaxLen), PDF_NAME(DA), PDF_NAME(Q),  PDF_NAME(DS), PDF_NAME(Lock)};

// Plain C under the caller's fz_try. `widget` (a reference) is a field's only widget, merged with
// it in one dictionary; `copy` is a copy of that dictionary. The field's keys move to a field
// dictionary of their own that takes the widget's place among its parent's kids (or the form's
// fields), with both widgets as its kids.
void share_field(fz_context* ctx, pdf_document* doc, pdf_obj* widget, pdf_obj* copy_ref) {
    pdf_obj* field = nullptr;
    pdf_obj* field_ref = nullptr;
    pdf_obj* kids = nullptr;
    fz_var(field);
    fz_var(field_ref);
    fz_var(kids);
    fz_try(ctx) {
        pdf_obj* copy = pdf_resolve_indirect(ctx, copy_ref);
        field = pdf_new_dict(ctx, doc, 8);
        for (pdf_obj* key : FIELD_KEYS) {
            pdf_obj* value = pdf_dict_get(ctx, widget, key);
            if (!value)
                continue;
            pdf_dict_put(ctx, field, key, value);
            pdf_dict_del(ctx, widget, key);
            pdf_dict_del(ctx, copy, key);
        }
        kids = pdf_new_array(ctx, doc, 2);
        pdf_array_push(ctx, kids, widget);
        pdf_array_push(ctx, kids, copy_ref);
        pdf_dict_put(ctx, field, PDF_NAME(Kids), kids);
        field_ref = pdf_add_object(ctx, doc, field);
        pdf_dict_put(ctx, widget, PDF_NAME(Parent), field_ref);
        pdf_dict_put(ctx, copy, PDF_NAME(Parent), field_ref);
        pdf_obj* parent = pdf_dict_get(ctx, field, PDF_NAME(Parent));
        pdf_obj* siblings = parent ? pdf_dict_get(ctx, parent, PDF_NAME(Kids))
                                   : pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
        const int place = pdf_array_find(ctx, siblings, widget);
        if (place >= 0)
            pdf_array_put(ctx, siblings, place, field_ref);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, kids);
        pdf_drop_obj(ctx, field_ref);
        pdf_drop_obj(ctx, field);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

// Plain C under the caller's fz_try: the copy of annotation `annot` (a copy's own reference in
// `copies`, same place as in `annots`) points at the copies of the annotations it pointed at.
void repoint_within_page(fz_context* ctx, pdf_obj* annots, pdf_obj* copies, pdf_obj* copy) {
    static pdf_obj* const keys[] = {PDF_NAME(Popup), PDF_NAME(Parent), PDF_NAME(IRT)};
    const int count = pdf_array_len(ctx, annots);
    for (pdf_obj* key : keys) {
        pdf_obj* target = pdf_dict_get(ctx, copy, key);
        if (!pdf_is_indirect(ctx, target))
            continue;
        for (int j = 0; j < count; ++j)
            if (pdf_to_num(ctx, pdf_array_get(ctx, annots, j)) == pdf_to_num(ctx, target)) {
                pdf_dict_put(ctx, copy, key, pdf_array_get(ctx, copies, j));
                break;
            }
    }
}

// Plain C under the caller's fz_try: a new page object like `page` (which already carries what
// it inherits), sharing its contents and resources, with copies of its annotations. Gives a new
// reference.
pdf_obj* copy_page(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
    pdf_obj* dict = nullptr;
    pdf_obj* ref = nullptr;
    pdf_obj* copies = nullptr;
    pdf_obj* annot_copy = nullptr;
    pdf_obj* annot_ref = nullptr;
    fz_var(dict);
    fz_var(ref);
    fz_var(copies);
    fz_var(annot_copy);
    fz_var(annot_ref);
    fz_try(ctx) {
        dict = pdf_deep_copy_obj(ctx, pdf_resolve_indirect(ctx, page));
        pdf_dict_del(ctx, dict, PDF_NAME(Annots));
        ref = pdf_add_object(ctx, doc, dict);
        pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        const int count = pdf_array_len(ctx, annots);
        if (count > 0) {
            copies = pdf_new_array(ctx, doc, count);
            for (int i = 0; i < count; ++i) {
                pdf_obj* annot = pdf_array_get(ctx, annots, i);
                if (!pdf_is_dict(ctx, annot)) {
                    pdf_array_push(ctx, copies, PDF_NULL);
                    continue;
                }
                annot_copy = pdf_deep_copy_obj(ctx, pdf_resolve_indirect(ctx, annot));
                pdf_dict_put(ctx, annot_copy, PDF_NAME(P), ref);
                annot_ref = pdf_add_object(ctx, doc, annot_copy);
                pdf_array_push(ctx, copies, annot_ref);
                pdf_drop_obj(ctx, annot_ref);
                annot_ref = nullptr;
                pdf_drop_obj(ctx, annot_copy);
                annot_copy = nullptr;
            }
            for (int i = 0; i < count; ++i) {
                pdf_obj* copy = pdf_array_get(ctx, copies, i);
                if (pdf_is_null(ctx, copy))
                    continue;
                pdf_obj* original = pdf_array_get(ctx, annots, i);
                if (pdf_name_eq(ctx, pdf_dict_get(ctx, copy, PDF_NAME(Subtype)), PDF_NAME(Widget))) {
                    // The copy shows and edits the same field as the widget it was copied from.
                    if (pdf_dict_get(ctx, original, PDF_NAME(T)) && pdf_is_indirect(ctx, original)) {
                        share_field(ctx, doc, original, copy);
                    } else {
                        pdf_obj* field = pdf_dict_get(ctx, copy, PDF_NAME(Parent));
                        pdf_obj* kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
                        if (pdf_is_array(ctx, kids))
                            pdf_array_push(ctx, kids, copy);
                    }
                } else {
                    repoint_within_page(ctx, annots, copies, pdf_resolve_indirect(ctx, copy));
                }
            }
            // Entries that were no annotations are left out of the copy.
            pdf_obj* kept = pdf_dict_put_array(ctx, dict, PDF_NAME(Annots), count);
            for (int i = 0; i < count; ++i)
                if (!pdf_is_null(ctx, pdf_array_get(ctx, copies, i)))
                    pdf_array_push(ctx, kept, pdf_array_get(ctx, copies, i));
        }
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, annot_ref);
        pdf_drop_obj(ctx, annot_copy);
        pdf_drop_obj(ctx, copies);
        pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx) {
        pdf_drop_obj(ctx, ref);
        fz_rethrow(ctx);
    }
    return ref;
}

// ---- What leads to removed pages ---------------------------------------------------------------

// Takes out of each page's /Annots the links that lead to a removed page.
void drop_links_to(fz_context* ctx, pdf_document* doc, const KeptObjects& pages, const Numbers& removed) {
    std::vector<int> dropped;
    for (size_t p = 0; p < pages.size(); ++p) {
        pdf_obj* annots = nullptr;
        int count = 0;
        tolerant(ctx, [&] {
            annots = pdf_dict_get(ctx, pages[p], PDF_NAME(Annots));
            count = pdf_array_len(ctx, annots);
        });
        dropped.clear();
        for (int i = 0; i < count; ++i) {
            pdf_obj* annot = nullptr;
            bool link = false;
            tolerant(ctx, [&] {
                annot = pdf_array_get(ctx, annots, i);
                link = pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Link));
            });
            if (link && removed.count(destination_page(ctx, doc, annot)))
                dropped.push_back(i);
        }
        // From the back, so the places still to delete stay where they were.
        for (auto i = dropped.rbegin(); i != dropped.rend(); ++i) {
            const int place = *i;
            guarded(ctx, [&] { pdf_array_delete(ctx, annots, place); });
        }
    }
}

// The widgets on the removed pages.
Numbers widgets_on(fz_context* ctx, const std::vector<pdf_obj*>& pages) {
    Numbers widgets;
    for (pdf_obj* page : pages) {
        pdf_obj* annots = nullptr;
        int count = 0;
        tolerant(ctx, [&] {
            annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
            count = pdf_array_len(ctx, annots);
        });
        for (int i = 0; i < count; ++i) {
            int number = 0;
            tolerant(ctx, [&] {
                pdf_obj* annot = pdf_array_get(ctx, annots, i);
                if (pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Widget)))
                    number = number_of(ctx, annot);
            });
            if (number)
                widgets.insert(number);
        }
    }
    return widgets;
}

// Takes the removed widgets out of the field array `fields` and out of the kids of the fields
// below it; a field whose kids were all removed goes too. True when `fields` ends up empty.
bool prune_fields(fz_context* ctx, pdf_obj* fields, const Numbers& widgets, Numbers& seen, int depth) {
    int count = 0;
    tolerant(ctx, [&] { count = pdf_array_len(ctx, fields); });
    std::vector<int> dropped;
    for (int i = 0; i < count; ++i) {
        pdf_obj* field = nullptr;
        pdf_obj* kids = nullptr;
        int kids_count = 0;
        tolerant(ctx, [&] {
            field = pdf_array_get(ctx, fields, i);
            kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
            kids_count = pdf_array_len(ctx, kids);
        });
        const int number = number_of(ctx, field);
        if (number && widgets.count(number)) {
            dropped.push_back(i);
            continue;
        }
        // A field reached twice (a loop of kids) is looked at once.
        if (kids_count == 0 || depth >= MAX_NESTING || (number && !seen.insert(number).second))
            continue;
        if (prune_fields(ctx, kids, widgets, seen, depth + 1))
            dropped.push_back(i);
    }
    for (auto i = dropped.rbegin(); i != dropped.rend(); ++i) {
        const int place = *i;
        guarded(ctx, [&] { pdf_array_delete(ctx, fields, place); });
    }
    return count > 0 && size_t(count) == dropped.size();
}

struct OutlineEntry {
    pdf_obj* item; // borrowed from the document
    int shown;     // items shown below it when it is open
    bool open;
};

// Plain C under the caller's fz_try: `children` become the children of `parent`, in order.
void link_outline(fz_context* ctx, pdf_obj* parent, const OutlineEntry* children, size_t count) {
    if (count == 0) {
        pdf_dict_del(ctx, parent, PDF_NAME(First));
        pdf_dict_del(ctx, parent, PDF_NAME(Last));
        return;
    }
    pdf_dict_put(ctx, parent, PDF_NAME(First), children[0].item);
    pdf_dict_put(ctx, parent, PDF_NAME(Last), children[count - 1].item);
    for (size_t i = 0; i < count; ++i) {
        pdf_obj* item = children[i].item;
        pdf_dict_put(ctx, item, PDF_NAME(Parent), parent);
        if (i > 0)
            pdf_dict_put(ctx, item, PDF_NAME(Prev), children[i - 1].item);
        else
            pdf_dict_del(ctx, item, PDF_NAME(Prev));
        if (i + 1 < count)
            pdf_dict_put(ctx, item, PDF_NAME(Next), children[i + 1].item);
        else
            pdf_dict_del(ctx, item, PDF_NAME(Next));
    }
}

int shown_below(const std::vector<OutlineEntry>& children) {
    int shown = 0;
    for (const OutlineEntry& child : children)
        shown += 1 + (child.open ? child.shown : 0);
    return shown;
}

// The children of `parent` once the bookmarks that lead to a removed page are left out, each
// removed one's own children in its place; the items below are relinked on the way.
std::vector<OutlineEntry> prune_outline(fz_context* ctx, pdf_document* doc, pdf_obj* parent,
                                        const Numbers& removed, Numbers& seen, int depth) {
    std::vector<OutlineEntry> kept;
    pdf_obj* item = nullptr;
    tolerant(ctx, [&] { item = pdf_dict_get(ctx, parent, PDF_NAME(First)); });
    // Items are indirect objects; anything else, or an item met twice, ends the level.
    while (pdf_is_indirect(ctx, item) && seen.insert(pdf_to_num(ctx, item)).second) {
        pdf_obj* next = nullptr;
        int count = 0;
        tolerant(ctx, [&] {
            next = pdf_dict_get(ctx, item, PDF_NAME(Next));
            count = pdf_dict_get_int(ctx, item, PDF_NAME(Count));
        });
        if (depth >= MAX_NESTING) {
            kept.push_back({item, count > 0 ? count : -count, count > 0});
        } else {
            std::vector<OutlineEntry> children = prune_outline(ctx, doc, item, removed, seen, depth + 1);
            if (removed.count(destination_page(ctx, doc, item))) {
                kept.insert(kept.end(), children.begin(), children.end());
            } else {
                const int shown = shown_below(children);
                const bool open = count > 0;
                guarded(ctx, [&] {
                    link_outline(ctx, item, children.data(), children.size());
                    if (shown > 0)
                        pdf_dict_put_int(ctx, item, PDF_NAME(Count), open ? shown : -shown);
                    else
                        pdf_dict_del(ctx, item, PDF_NAME(Count));
                });
                kept.push_back({item, shown, open});
            }
        }
        item = next;
    }
    return kept;
}

void drop_bookmarks_to(fz_context* ctx, pdf_document* doc, const Numbers& removed) {
    pdf_obj* outlines = nullptr;
    tolerant(ctx, [&] { outlines = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Outlines"); });
    if (!pdf_is_dict(ctx, outlines))
        return;
    Numbers seen;
    std::vector<OutlineEntry> children = prune_outline(ctx, doc, outlines, removed, seen, 0);
    const int shown = shown_below(children);
    guarded(ctx, [&] {
        link_outline(ctx, outlines, children.data(), children.size());
        pdf_dict_put_int(ctx, outlines, PDF_NAME(Count), shown);
    });
}

void drop_form_widgets(fz_context* ctx, pdf_document* doc, const Numbers& widgets) {
    if (widgets.empty())
        return;
    pdf_obj* fields = nullptr;
    tolerant(ctx, [&] { fields = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields"); });
    if (!pdf_is_array(ctx, fields))
        return;
    Numbers seen;
    prune_fields(ctx, fields, widgets, seen, 0);
}

} // namespace

void arrange_pages(Document& doc, const std::vector<int>& order) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    const KeptObjects& pages = detail::page_objects(doc);
    const int count = int(pages.size());
    if (order.empty())
        throw Error("il documento deve conservare almeno una pagina");
    try {
        std::vector<int> listed(size_t(count), 0);
        for (int index : order) {
            if (index < 0 || index >= count)
                throw Error(QString("pagina %1 inesistente: il documento ha %2 pagine")
                                .arg(index + 1)
                                .arg(count)
                                .toStdString());
            ++listed[size_t(index)];
        }
        // What the pages inherit goes onto them first, so copies carry it and the flat tree loses
        // nothing.
        for (int i = 0; i < count; ++i)
            if (listed[size_t(i)])
                copy_inherited(ctx, pages[size_t(i)]);

        KeptObjects result;
        std::vector<bool> placed(size_t(count), false);
        for (int index : order) {
            pdf_obj* page = pages[size_t(index)];
            if (!placed[size_t(index)]) {
                placed[size_t(index)] = true;
                result.keep(ctx, page);
                continue;
            }
            pdf_obj* copy = nullptr;
            guarded(ctx, [&] { copy = copy_page(ctx, pdf, page); });
            try {
                result.keep(ctx, copy);
            } catch (...) {
                pdf_drop_obj(ctx, copy);
                throw;
            }
            pdf_drop_obj(ctx, copy);
        }

        Numbers removed;
        std::vector<pdf_obj*> removed_pages;
        for (int i = 0; i < count; ++i)
            if (!listed[size_t(i)]) {
                removed_pages.push_back(pages[size_t(i)]);
                if (const int number = number_of(ctx, pages[size_t(i)]))
                    removed.insert(number);
            }
        if (!removed.empty()) {
            drop_links_to(ctx, pdf, result, removed);
            drop_bookmarks_to(ctx, pdf, removed);
            drop_form_widgets(ctx, pdf, widgets_on(ctx, removed_pages));
        }
        hold_pages(ctx, doc, std::move(result));
        // Whatever else still names a removed page (a named destination, an opening action, the
        // structure tree) now names nothing, so saving does not keep the page as an orphan.
        for (int number : removed)
            guarded(ctx, [&] { pdf_update_object(ctx, pdf, number, PDF_NULL); });
    } catch (const std::bad_alloc&) {
        throw Error("memoria insufficiente per riordinare le pagine");
    }
}

// ---- Pages from another document ---------------------------------------------------------------

namespace {

struct DropGraftMap {
    void operator()(pdf_graft_map* map) const noexcept { pdf_drop_graft_map(detail::context(), map); }
};
using GraftMapOwner = std::unique_ptr<pdf_graft_map, DropGraftMap>;

// Plain C under the caller's fz_try: a new page of `dst` with `page`'s own and inherited contents,
// resources, boxes and rotation copied through `map`. Gives a new reference.
pdf_obj* graft_page(fz_context* ctx, pdf_graft_map* map, pdf_document* dst, pdf_obj* page) {
    static pdf_obj* const copied[] = {PDF_NAME(Contents), PDF_NAME(Resources), PDF_NAME(MediaBox),
                                      PDF_NAME(CropBox),  PDF_NAME(BleedBox),  PDF_NAME(TrimBox),
                                      PDF_NAME(ArtBox),   PDF_NAME(Rotate),    PDF_NAME(UserUnit)};
    pdf_obj* dict = nullptr;
    pdf_obj* ref = nullptr;
    fz_var(dict);
    fz_var(ref);
    fz_try(ctx) {
        dict = pdf_new_dict(ctx, dst, 4);
        pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Page));
        for (pdf_obj* key : copied) {
            pdf_obj* value = pdf_dict_get_inheritable(ctx, page, key);
            if (value)
                pdf_dict_put_drop(ctx, dict, key, pdf_graft_mapped_object(ctx, map, value));
        }
        ref = pdf_add_object(ctx, dst, dict);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return ref;
}

// Plain C under the caller's fz_try: an explicit destination `dest` of the source as one of `dst`,
// its page being the inserted page `page`.
pdf_obj* graft_destination(fz_context* ctx, pdf_graft_map* map, pdf_document* dst, pdf_obj* dest, pdf_obj* page) {
    const int length = pdf_array_len(ctx, dest);
    pdf_obj* copy = pdf_new_array(ctx, dst, length);
    fz_try(ctx) {
        pdf_array_push(ctx, copy, page);
        for (int i = 1; i < length; ++i)
            pdf_array_push_drop(ctx, copy, pdf_graft_mapped_object(ctx, map, pdf_array_get(ctx, dest, i)));
    }
    fz_catch(ctx) {
        pdf_drop_obj(ctx, copy);
        fz_rethrow(ctx);
    }
    return copy;
}

// One annotation of a source page as it is copied: what it refers to in the source.
struct SourceAnnotation {
    pdf_obj* annot = nullptr;  // borrowed from the source
    bool carried = false;      // not a widget, a popup or anything but an annotation
    bool internal_link = false; // leads to a page of the source (the page below)
    int target = 0;            // that page's object number in the source
    pdf_obj* dest = nullptr;   // the explicit destination, borrowed from the source
};

SourceAnnotation read_source_annotation(fz_context* ctx, pdf_document* src, pdf_obj* annots, int i) {
    SourceAnnotation read;
    tolerant(ctx, [&] {
        pdf_obj* annot = pdf_array_get(ctx, annots, i);
        if (!pdf_is_dict(ctx, annot))
            return;
        pdf_obj* subtype = pdf_dict_get(ctx, annot, PDF_NAME(Subtype));
        read.annot = annot;
        read.carried = !pdf_name_eq(ctx, subtype, PDF_NAME(Widget)) && !pdf_name_eq(ctx, subtype, PDF_NAME(Popup));
        if (!pdf_name_eq(ctx, subtype, PDF_NAME(Link)))
            return;
        pdf_obj* dest = pdf_dict_get(ctx, annot, PDF_NAME(Dest));
        pdf_obj* action = pdf_dict_get(ctx, annot, PDF_NAME(A));
        if (!dest && pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
            dest = pdf_dict_get(ctx, action, PDF_NAME(D));
        if (!dest)
            return;
        read.internal_link = true;
        if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest))
            dest = pdf_lookup_dest(ctx, src, dest);
        if (pdf_is_dict(ctx, dest))
            dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
        read.dest = dest;
        read.target = number_of(ctx, pdf_array_get(ctx, dest, 0));
    });
    return read;
}

// Plain C under the caller's fz_try: adds to `page` of `dst` a copy of the source annotation
// `annot`, grafted through `map` but for what would pull in source pages: its page (now `page`),
// its popup and parent, and its destination (`dest_page` when it leads to an inserted page).
void graft_annotation(fz_context* ctx, pdf_graft_map* map, pdf_document* dst, pdf_obj* page,
                      const SourceAnnotation* read, pdf_obj* dest_page) {
    pdf_obj* dict = nullptr;
    pdf_obj* ref = nullptr;
    fz_var(dict);
    fz_var(ref);
    fz_try(ctx) {
        pdf_obj* annot = read->annot;
        dict = pdf_new_dict(ctx, dst, pdf_dict_len(ctx, annot));
        const int length = pdf_dict_len(ctx, annot);
        for (int k = 0; k < length; ++k) {
            pdf_obj* key = pdf_dict_get_key(ctx, annot, k);
            if (pdf_name_eq(ctx, key, PDF_NAME(P)) || pdf_name_eq(ctx, key, PDF_NAME(Popup)) ||
                pdf_name_eq(ctx, key, PDF_NAME(Parent)) || pdf_name_eq(ctx, key, PDF_NAME(IRT)) ||
                (read->internal_link && (pdf_name_eq(ctx, key, PDF_NAME(Dest)) || pdf_name_eq(ctx, key, PDF_NAME(A)))))
                continue;
            pdf_dict_put_drop(ctx, dict, key, pdf_graft_mapped_object(ctx, map, pdf_dict_get_val(ctx, annot, k)));
        }
        pdf_dict_put(ctx, dict, PDF_NAME(P), page);
        if (dest_page)
            pdf_dict_put_drop(ctx, dict, PDF_NAME(Dest), graft_destination(ctx, map, dst, read->dest, dest_page));
        ref = pdf_add_object(ctx, dst, dict);
        pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        if (!annots)
            annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 4);
        pdf_array_push(ctx, annots, ref);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

} // namespace

void insert_document_pages(Document& doc, Document& source, int after) {
    fz_context* ctx = detail::context();
    pdf_document* dst = detail::pdf_of(doc);
    pdf_document* src = detail::pdf_of(source);
    const KeptObjects& pages = detail::page_objects(doc);
    const KeptObjects& incoming = detail::page_objects(source);
    const int count = int(pages.size());
    if (after < -1 || after >= count)
        throw Error(QString("pagina %1 inesistente: il documento ha %2 pagine").arg(after + 1).arg(count).toStdString());
    try {
        pdf_graft_map* raw_map = nullptr;
        guarded(ctx, [&] { raw_map = pdf_new_graft_map(ctx, dst); });
        const GraftMapOwner map(raw_map);

        KeptObjects inserted;
        std::unordered_map<int, size_t> place_of; // source page object number -> inserted page
        for (size_t i = 0; i < incoming.size(); ++i) {
            pdf_obj* page = nullptr;
            guarded(ctx, [&] { page = graft_page(ctx, raw_map, dst, incoming[i]); });
            try {
                inserted.keep(ctx, page);
            } catch (...) {
                pdf_drop_obj(ctx, page);
                throw;
            }
            pdf_drop_obj(ctx, page);
            if (const int number = number_of(ctx, incoming[i]))
                place_of.emplace(number, i);
        }
        // Annotations once every page is there, so a link can lead to any inserted page.
        for (size_t i = 0; i < incoming.size(); ++i) {
            pdf_obj* annots = nullptr;
            int annot_count = 0;
            tolerant(ctx, [&] {
                annots = pdf_dict_get(ctx, incoming[i], PDF_NAME(Annots));
                annot_count = pdf_array_len(ctx, annots);
            });
            for (int a = 0; a < annot_count; ++a) {
                const SourceAnnotation read = read_source_annotation(ctx, src, annots, a);
                if (!read.carried)
                    continue;
                pdf_obj* dest_page = nullptr;
                if (read.internal_link) {
                    const auto found = place_of.find(read.target);
                    // A link into a page that is not coming along would lead nowhere.
                    if (found == place_of.end())
                        continue;
                    dest_page = inserted[found->second];
                }
                pdf_obj* page = inserted[i];
                guarded(ctx, [&] { graft_annotation(ctx, raw_map, dst, page, &read, dest_page); });
            }
        }

        KeptObjects result;
        for (int i = 0; i <= after; ++i)
            result.keep(ctx, pages[size_t(i)]);
        for (size_t i = 0; i < inserted.size(); ++i)
            result.keep(ctx, inserted[i]);
        for (int i = after + 1; i < count; ++i)
            result.keep(ctx, pages[size_t(i)]);
        for (int i = 0; i < count; ++i)
            copy_inherited(ctx, pages[size_t(i)]);
        hold_pages(ctx, doc, std::move(result));
    } catch (const std::bad_alloc&) {
        throw Error("memoria insufficiente per inserire le pagine");
    }
}

} // namespace engine
