#include "engine/detail/held_destinations.h"

#include "engine/detail/context.h"
#include "engine/detail/page_list_edit.h"

#include <cstring>

namespace engine::detail {

namespace {

// A name tree larger than this is a hostile one; what lies past it is left as it is.
constexpr size_t MAX_NODES = 1000000;

// The dictionary that holds the destination at `place` under /D, or null when it is held itself.
pdf_obj* value_at(fz_context* ctx, const HeldDestination& place) {
    return place.key ? pdf_dict_get(ctx, place.holder, place.key)
                     : pdf_array_get(ctx, place.holder, place.index);
}

} // namespace

std::vector<HeldDestination> held_destinations(fz_context* ctx, pdf_document* doc) {
    std::vector<HeldDestination> places;
    pdf_obj* root = nullptr;
    tolerant(ctx, [&] { root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)); });
    // The catalog's own key, borrowed with it: MuPDF has no constant for this name.
    pdf_obj* opening = nullptr;
    tolerant(ctx, [&] {
        const int keys = pdf_dict_len(ctx, root);
        for (int i = 0; i < keys && !opening; ++i)
            if (!strcmp(pdf_to_name(ctx, pdf_dict_get_key(ctx, root, i)), "OpenAction"))
                opening = pdf_dict_get_key(ctx, root, i);
    });
    if (opening)
        places.push_back({root, 0, opening});
    pdf_obj* old_dests = nullptr;
    int old_count = 0;
    tolerant(ctx, [&] {
        old_dests = pdf_dict_get(ctx, root, PDF_NAME(Dests));
        old_count = pdf_dict_len(ctx, old_dests);
    });
    for (int i = 0; i < old_count; ++i) {
        pdf_obj* key = nullptr;
        tolerant(ctx, [&] { key = pdf_dict_get_key(ctx, old_dests, i); });
        if (key)
            places.push_back({old_dests, 0, key});
    }

    std::vector<pdf_obj*> stack;
    pdf_obj* tree = nullptr;
    tolerant(ctx, [&] {
        tree = pdf_dict_getp(ctx, root, "Names/Dests");
        if (!pdf_is_dict(ctx, tree))
            tree = nullptr;
    });
    if (tree)
        stack.push_back(tree);
    PageNumbers seen;
    size_t visited = 0;
    while (!stack.empty() && visited++ < MAX_NODES) {
        pdf_obj* node = stack.back();
        stack.pop_back();
        const int number = number_of(ctx, node);
        if (number && !seen.insert(number).second)
            continue; // a node met again: the tree loops
        pdf_obj* names = nullptr;
        pdf_obj* kids = nullptr;
        int name_count = 0, kid_count = 0;
        tolerant(ctx, [&] {
            names = pdf_dict_get(ctx, node, PDF_NAME(Names));
            kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
            name_count = pdf_array_len(ctx, names);
            kid_count = pdf_array_len(ctx, kids);
        });
        for (int i = 1; i < name_count; i += 2)
            places.push_back({names, i, nullptr});
        for (int i = kid_count; i-- > 0;) {
            pdf_obj* kid = nullptr;
            tolerant(ctx, [&] {
                kid = pdf_array_get(ctx, kids, i);
                if (!pdf_is_dict(ctx, kid))
                    kid = nullptr;
            });
            if (kid)
                stack.push_back(kid);
        }
    }
    return places;
}

pdf_obj* held_destination(fz_context* ctx, const HeldDestination& place) {
    pdf_obj* value = value_at(ctx, place);
    if (pdf_is_array(ctx, value))
        return value;
    pdf_obj* dest = pdf_dict_get(ctx, value, PDF_NAME(D));
    // An opening action other than a GoTo holds no destination of this document.
    if (pdf_dict_get(ctx, value, PDF_NAME(S)) &&
        !pdf_name_eq(ctx, pdf_dict_get(ctx, value, PDF_NAME(S)), PDF_NAME(GoTo)))
        return nullptr;
    return pdf_is_array(ctx, dest) ? dest : nullptr;
}

void replace_held_destination(fz_context* ctx, const HeldDestination& place, pdf_obj* dest) {
    pdf_obj* value = value_at(ctx, place);
    if (!pdf_is_array(ctx, value))
        pdf_dict_put_drop(ctx, value, PDF_NAME(D), dest);
    else if (place.key)
        pdf_dict_put_drop(ctx, place.holder, place.key, dest);
    else
        pdf_array_put_drop(ctx, place.holder, place.index, dest);
}

} // namespace engine::detail
