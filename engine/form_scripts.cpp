/*
 * Answers whether a form has a calculation order or field actions, looking in one place first and
 * walking the fields only when that finds nothing. The first hit ends the search.
 */
#include "engine/detail/document_access.h"
#include "engine/detail/form_walk.h"
#include "engine/error.h"
#include "engine/form_fields.h"

namespace engine {

namespace {

// Whether `object`'s additional actions hold one a reader runs on a field's value.
bool has_field_actions(fz_context* ctx, pdf_obj* object) {
    bool found = false;
    detail::guarded(ctx, [&] {
        // A missing /AA gives null, which `pdf_is_dict` takes as false. Entries under other keys,
        // such as mouse or focus events, do not count.
        pdf_obj* actions = pdf_dict_get(ctx, object, PDF_NAME(AA));
        found = pdf_is_dict(ctx, actions) &&
                (pdf_dict_get(ctx, actions, PDF_NAME(K)) || pdf_dict_get(ctx, actions, PDF_NAME(F)) ||
                 pdf_dict_get(ctx, actions, PDF_NAME(V)) || pdf_dict_get(ctx, actions, PDF_NAME(C)));
    });
    return found;
}

} // namespace

bool form_has_scripts(const Document& doc) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    bool ordered = false;
    detail::guarded(ctx, [&] {
        pdf_obj* order = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/AcroForm/CO");
        // An empty /CO array orders nothing, so it is not a hit.
        ordered = pdf_is_array(ctx, order) && pdf_array_len(ctx, order) > 0;
    });
    if (ordered)
        return true;
    for (const detail::FieldNode& node : detail::terminal_fields(ctx, pdf, false)) {
        if (has_field_actions(ctx, node.field))
            return true;
        // Actions may sit on a widget rather than on its field, so both are asked.
        for (pdf_obj* widget : node.widgets)
            if (has_field_actions(ctx, widget))
                return true;
    }
    return false;
}

} // namespace engine
