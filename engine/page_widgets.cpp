/*
 * Lists the form widgets of one page, in MuPDF's order, each with the facts of the field it
 * belongs to. The document's fields are walked first to map every widget object to its field; the
 * page's widgets are then looked up in that map by object pointer. Widgets with no known field, or
 * whose field yields no facts, are left out.
 */
#include "engine/detail/annotated_page.h"
#include "engine/detail/document_access.h"
#include "engine/detail/form_facts.h"
#include "engine/detail/form_walk.h"
#include "engine/error.h"
#include "engine/form_fields.h"

#include <map>

namespace engine {

std::vector<FieldWidget> page_widgets(const Document& doc, int index) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    const detail::AnnotatedPage page(doc, index);
    pdf_page* p = page.get();
    // Walked once the page is open, so the objects found are the ones its widgets hold.
    const std::vector<detail::FieldNode> nodes = detail::terminal_fields(ctx, pdf, false);
    // Both maps point into `nodes`, which must stay unchanged while they are used.
    std::map<pdf_obj*, const detail::FieldNode*> owner;
    for (const detail::FieldNode& node : nodes)
        for (pdf_obj* widget : node.widgets)
            owner.emplace(widget, &node);
    // Facts are read once per field, however many widgets it has on the page, as with a radio
    // group. An empty result is kept too, so it is not tried again.
    std::map<const detail::FieldNode*, std::optional<FormField>> facts;

    std::vector<FieldWidget> found;
    pdf_annot* widget = nullptr;
    detail::guarded(ctx, [&] { widget = pdf_first_widget(ctx, p); });
    while (widget) {
        pdf_annot* current = widget;
        pdf_obj* object = nullptr;
        fz_rect rect{};
        int flags = 0;
        const char* state = nullptr;
        detail::guarded(ctx, [&] {
            // Resolved, because the lookup below compares pointers and a reference is a different
            // object from its target.
            object = pdf_resolve_indirect(ctx, pdf_annot_obj(ctx, current));
            rect = pdf_bound_widget(ctx, current);
            // The on state is the first key of /AP /N other than Off: with /Off and /Yes it is
            // "Yes". A text field's /N is a stream, whose dictionary keys would pass this loop as
            // well, so the result is used for check boxes and radio buttons only.
            pdf_obj* normal = pdf_dict_getp(ctx, object, "AP/N");
            const int n = pdf_is_dict(ctx, normal) ? pdf_dict_len(ctx, normal) : 0;
            for (int i = 0; i < n && !state; ++i) {
                pdf_obj* key = pdf_dict_get_key(ctx, normal, i);
                if (!pdf_name_eq(ctx, key, PDF_NAME(Off)))
                    state = pdf_to_name(ctx, key);
            }
        });
        const auto at = owner.find(object);
        if (at != owner.end()) {
            auto known = facts.find(at->second);
            if (known == facts.end())
                known = facts.emplace(at->second, detail::field_facts(ctx, *at->second)).first;
            if (known->second) {
                pdf_obj* field = at->second->field;
                detail::guarded(ctx, [&] { flags = pdf_field_flags(ctx, field); });
                FieldWidget w;
                w.field = known->second->name;
                w.kind = known->second->kind;
                w.rect = QRectF(QPointF(rect.x0, rect.y0), QPointF(rect.x1, rect.y1));
                if (w.kind == FieldKind::CheckBox || w.kind == FieldKind::Radio)
                    w.on_state = state ? QString::fromUtf8(state) : QString();
                // The meaning of a field flag bit depends on the field type, so the kind is tested
                // along with it.
                w.multiline = w.kind == FieldKind::Text && (flags & PDF_TX_FIELD_IS_MULTILINE);
                w.facts = *known->second;
                found.push_back(w);
            }
        }
        detail::guarded(ctx, [&] { widget = pdf_next_widget(ctx, current); });
    }
    return found;
}

} // namespace engine
