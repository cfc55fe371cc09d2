/*
 * Turns one node of the field walk into a FormField. field_facts reads the type, flags, limit and
 * value in one guarded call, maps the type to a kind, then fills the choices from the widgets'
 * appearances or from the option list, as the kind requires. MuPDF leaves a guarded call by
 * longjmp, which skips destructors, so the guarded blocks set plain variables and the Qt strings
 * are built outside them.
 */
#include "engine/detail/form_facts.h"

namespace engine::detail {

namespace {

std::optional<FieldKind> kind_of(int type) {
    switch (type) {
    case PDF_WIDGET_TYPE_TEXT:
        return FieldKind::Text;
    case PDF_WIDGET_TYPE_CHECKBOX:
        return FieldKind::CheckBox;
    case PDF_WIDGET_TYPE_RADIOBUTTON:
        return FieldKind::Radio;
    case PDF_WIDGET_TYPE_COMBOBOX:
        return FieldKind::Combo;
    case PDF_WIDGET_TYPE_LISTBOX:
        return FieldKind::List;
    case PDF_WIDGET_TYPE_SIGNATURE:
        return FieldKind::Signature;
    case PDF_WIDGET_TYPE_BUTTON:
        return FieldKind::Button;
    // A type without a kind makes field_facts report no field at all.
    default:
        return std::nullopt;
    }
}

QString text_of(const char* utf8) {
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// The names of the states that turn the widgets on, each once, in order.
QStringList on_states(fz_context* ctx, const FieldNode& node) {
    QStringList states;
    for (pdf_obj* widget : node.widgets) {
        pdf_obj* normal = nullptr;
        int count = 0;
        guarded(ctx, [&] {
            normal = pdf_dict_getp(ctx, widget, "AP/N");
            count = pdf_is_dict(ctx, normal) ? pdf_dict_len(ctx, normal) : 0;
        });
        for (int i = 0; i < count; ++i) {
            const char* name = nullptr;
            guarded(ctx, [&] { name = pdf_to_name(ctx, pdf_dict_get_key(ctx, normal, i)); });
            const QString state = text_of(name);
            // Widgets with the states {A, Off} and {B, Off} give A, B; widgets that share a state
            // add it once.
            if (!state.isEmpty() && state != QLatin1String("Off") && !states.contains(state))
                states << state;
        }
    }
    return states;
}

} // namespace

std::optional<FormField> field_facts(fz_context* ctx, const FieldNode& node) {
    pdf_obj* field = node.field;
    int type = PDF_WIDGET_TYPE_UNKNOWN;
    int has_type = 0;
    int flags = 0;
    int max_length = 0;
    const char* value = nullptr;
    guarded(ctx, [&] {
        // /FT may sit on an ancestor, so the lookup climbs the parents; without one, nothing else
        // is read.
        has_type = pdf_dict_get_inheritable(ctx, field, PDF_NAME(FT)) != nullptr;
        if (has_type) {
            type = pdf_field_type(ctx, field);
            flags = pdf_field_flags(ctx, field);
            max_length = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, field, PDF_NAME(MaxLen)));
            value = pdf_field_value(ctx, field);
        }
    });
    const std::optional<FieldKind> kind = has_type ? kind_of(type) : std::nullopt;
    if (!kind)
        return std::nullopt;
    FormField facts;
    facts.name = QString::fromStdString(node.name);
    facts.kind = *kind;
    facts.value = text_of(value);
    facts.read_only = (flags & PDF_FIELD_IS_READ_ONLY) != 0;
    facts.required = (flags & PDF_FIELD_IS_REQUIRED) != 0;
    // 0 stands for no limit, so a negative /MaxLen, or one on another kind of field, becomes 0.
    facts.max_length = *kind == FieldKind::Text && max_length > 0 ? max_length : 0;
    if (*kind == FieldKind::CheckBox || *kind == FieldKind::Radio) {
        facts.choices = on_states(ctx, node);
        if (facts.value.isEmpty())
            facts.value = QStringLiteral("Off");
    } else if (*kind == FieldKind::Combo || *kind == FieldKind::List) {
        int count = 0;
        guarded(ctx, [&] { count = pdf_choice_field_option_count(ctx, field); });
        // Bounds the work on a huge option list: of 12000 options, the first 10000 are listed.
        for (int i = 0; i < count && i < 10000; ++i) {
            const char* option = nullptr;
            // The 1 asks for the option's export value rather than its display text.
            guarded(ctx, [&] { option = pdf_choice_field_option(ctx, field, 1, i); });
            facts.choices << text_of(option);
        }
    }
    return facts;
}

} // namespace engine::detail
