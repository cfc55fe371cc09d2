// Forgetting removed pages: the links and bookmarks that lead to them and their form widgets.

#include "engine/detail/page_list_edit.h"
#include "engine/error.h"

#include <vector>

namespace engine::detail {

namespace {

using Numbers = PageNumbers;

// Outlines and form fields nest; deeper than this a damaged or hostile file is left as it is.
constexpr int MAX_NESTING = 64;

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

void forget_removed_pages(fz_context* ctx, pdf_document* doc, const KeptObjects& kept,
                          const std::vector<pdf_obj*>& removed_pages, const PageNumbers& removed) {
    drop_links_to(ctx, doc, kept, removed);
    drop_bookmarks_to(ctx, doc, removed);
    drop_form_widgets(ctx, doc, widgets_on(ctx, removed_pages));
}

} // namespace engine::detail
