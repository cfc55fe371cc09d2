/*
 * Lists a form by handing each terminal field of the form walk to `field_facts`, and names a
 * field's kind for printing.
 */
#include "engine/form_fields.h"

#include "engine/detail/document_access.h"
#include "engine/detail/form_facts.h"
#include "engine/detail/form_walk.h"
#include "engine/error.h"

namespace engine {

QString field_kind_word(FieldKind kind) {
    switch (kind) {
    case FieldKind::Text:
        return QStringLiteral("text");
    case FieldKind::CheckBox:
        return QStringLiteral("checkbox");
    case FieldKind::Radio:
        return QStringLiteral("radio");
    case FieldKind::Combo:
        return QStringLiteral("combo");
    case FieldKind::List:
        return QStringLiteral("list");
    case FieldKind::Signature:
        return QStringLiteral("signature");
    case FieldKind::Button:
        break;
    }
    // `Button` breaks out of the switch with no `default` label, so a compiler can warn when a new
    // kind lacks a case.
    return QStringLiteral("button");
}

std::vector<FormField> form_fields(const Document& doc) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    std::vector<FormField> fields;
    for (const detail::FieldNode& node : detail::terminal_fields(ctx, pdf, false)) {
        // A field without facts is skipped, so the list can be shorter than the walk.
        std::optional<FormField> field = detail::field_facts(ctx, node);
        if (field)
            fields.push_back(*field);
    }
    return fields;
}

} // namespace engine
