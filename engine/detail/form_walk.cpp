/*
 * Flattens a form's field tree, depth first, into a list of fields with their full names and
 * widgets. terminal_fields starts visit on top-level dictionaries not met before; visit takes its
 * kids from fresh_kids, descends into those with a /T and treats the others as widgets. One Walk
 * is shared by the whole recursion, so the seen set and the node budget hold across the entire
 * form. With repair set, the walk edits the document's own dictionaries.
 */
#include "engine/detail/form_walk.h"

#include <set>

namespace engine::detail {

namespace {

// Top-level fields are at depth 0; a field at depth 32 is recorded as terminal even when it has
// named kids.
constexpr int MAX_DEPTH = 32;
// Counts array entries read, repeats included. Once spent, no more entries are read and the fields
// found are returned without an error.
constexpr size_t MAX_NODES = 200000;

struct Walk {
    fz_context* ctx;
    bool repair;
    std::set<pdf_obj*> seen; // resolved objects
    std::vector<FieldNode> found;
    size_t nodes = 0;
};

// True when `obj` was reached before; otherwise it is remembered.
bool seen_before(Walk& walk, pdf_obj* obj) {
    return !walk.seen.insert(obj).second;
}

// The kids of `field` not reached before, resolved; repeats taken out of the array when repairing.
std::vector<pdf_obj*> fresh_kids(Walk& walk, pdf_obj* field) {
    fz_context* ctx = walk.ctx;
    pdf_obj* kids = nullptr;
    int count = 0;
    guarded(ctx, [&] {
        kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
        count = pdf_is_array(ctx, kids) ? pdf_array_len(ctx, kids) : 0;
    });
    std::vector<pdf_obj*> fresh;
    for (int i = 0; i < count && walk.nodes < MAX_NODES; ++i) {
        pdf_obj* kid = nullptr;
        guarded(ctx, [&] { kid = pdf_resolve_indirect(ctx, pdf_array_get(ctx, kids, i)); });
        ++walk.nodes;
        if (!kid || seen_before(walk, kid)) {
            if (walk.repair && kid) {
                // The next entry slides into slot i, so both i and count step back. With kids 5,
                // 5, 7 the second 5 is deleted at i = 1, and the next round reads 7 at i = 1.
                guarded(ctx, [&] { pdf_array_delete(ctx, kids, i); });
                --i;
                --count;
            }
            continue;
        }
        fresh.push_back(kid);
    }
    return fresh;
}

void visit(Walk& walk, pdf_obj* field, const std::string& parent, int depth) {
    fz_context* ctx = walk.ctx;
    const char* own = nullptr;
    guarded(ctx, [&] { own = pdf_dict_get_text_string(ctx, field, PDF_NAME(T)); });
    std::string name = parent;
    // Parent "a" and /T "b" give "a.b"; a field without /T keeps its parent's name.
    if (own && *own)
        name = parent.empty() ? std::string(own) : parent + "." + own;
    const std::vector<pdf_obj*> kids = fresh_kids(walk, field);
    std::vector<pdf_obj*> named, widgets;
    for (pdf_obj* kid : kids) {
        int has_name = 0;
        guarded(ctx, [&] { has_name = pdf_dict_get(ctx, kid, PDF_NAME(T)) != nullptr; });
        (has_name ? named : widgets).push_back(kid);
    }
    // A field with named kids is only a branch: it is not recorded, and neither are its nameless
    // kids.
    if (!named.empty() && depth < MAX_DEPTH) {
        for (pdf_obj* kid : named)
            visit(walk, kid, name, depth + 1);
        return;
    }
    if (kids.empty()) {
        // The field is its own widget when it is an annotation at all.
        int is_widget = 0;
        guarded(ctx, [&] {
            is_widget = pdf_name_eq(ctx, pdf_dict_get(ctx, field, PDF_NAME(Subtype)), PDF_NAME(Widget));
        });
        if (is_widget)
            widgets.push_back(field);
    } else if (walk.repair) {
        // A widget lists no kids; any it claims would send MuPDF's recursion round a loop.
        for (pdf_obj* widget : widgets)
            guarded(ctx, [&] { pdf_dict_del(ctx, widget, PDF_NAME(Kids)); });
    }
    walk.found.push_back(FieldNode{field, name, widgets});
}

} // namespace

std::vector<FieldNode> terminal_fields(fz_context* ctx, pdf_document* doc, bool repair) {
    Walk walk{ctx, repair, {}, {}, 0};
    pdf_obj* fields = nullptr;
    int count = 0;
    guarded(ctx, [&] {
        fields = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
        count = pdf_is_array(ctx, fields) ? pdf_array_len(ctx, fields) : 0;
    });
    for (int i = 0; i < count && walk.nodes < MAX_NODES; ++i) {
        pdf_obj* field = nullptr;
        guarded(ctx, [&] { field = pdf_resolve_indirect(ctx, pdf_array_get(ctx, fields, i)); });
        ++walk.nodes;
        int is_dict = 0;
        guarded(ctx, [&] { is_dict = pdf_is_dict(ctx, field); });
        // A top-level repeat is skipped but stays in /Fields, even when repairing.
        if (!is_dict || seen_before(walk, field))
            continue;
        visit(walk, field, std::string(), 0);
    }
    // A member of a local is not moved implicitly, so a plain return would copy the list.
    return std::move(walk.found);
}

} // namespace engine::detail
