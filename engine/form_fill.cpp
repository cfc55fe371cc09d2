#include "engine/detail/annotated_page.h"
#include "engine/detail/document_access.h"
#include "engine/detail/form_facts.h"
#include "engine/detail/form_walk.h"
#include "engine/error.h"
#include "engine/form_fields.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <memory>
#include <set>

namespace engine {

namespace {

// One value to put into one field, checked and in the form MuPDF takes.
struct Planned {
    QString name;
    FieldKind kind;
    QByteArray value; // UTF-8 text, a state's name or an offered export value
};

[[noreturn]] void refuse(const QString& message) {
    throw Error(message.toStdString());
}

QString listed(const QStringList& words) {
    return words.isEmpty() ? QStringLiteral("nessuna") : words.join(QStringLiteral(", "));
}

// `text` cut to `limit` characters (code points, so no surrogate pair is split); 0 is no limit.
QString cut_to(const QString& text, int limit) {
    if (limit <= 0)
        return text;
    const QList<uint> points = text.toUcs4();
    if (points.size() <= limit)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), limit);
}

Planned plan(fz_context* ctx, const detail::FieldNode& node, const QString& name, const QString& value) {
    const std::optional<FormField> facts = detail::field_facts(ctx, node);
    if (!facts)
        refuse(QString("il campo «%1» non ha un tipo e non si può compilare").arg(name));
    if (facts->read_only)
        refuse(QString("il campo «%1» è di sola lettura").arg(name));
    switch (facts->kind) {
    case FieldKind::Signature:
        refuse(QString("il campo «%1» è una firma e non si compila con un valore").arg(name));
    case FieldKind::Button:
        refuse(QString("il campo «%1» è un pulsante e non si compila con un valore").arg(name));
    case FieldKind::CheckBox:
    case FieldKind::Radio:
        if (value != QLatin1String("Off") && !facts->choices.contains(value))
            refuse(QString("il campo «%1» non ha lo stato «%2» (stati: %3, Off)")
                       .arg(name, value, listed(facts->choices)));
        return {name, facts->kind, value.toUtf8()};
    case FieldKind::Combo:
    case FieldKind::List:
        if (!facts->choices.contains(value))
            refuse(QString("il campo «%1» non offre la scelta «%2» (scelte: %3)")
                       .arg(name, value, listed(facts->choices)));
        return {name, facts->kind, value.toUtf8()};
    case FieldKind::Text:
        break;
    }
    return {name, FieldKind::Text, cut_to(value, facts->max_length).toUtf8()};
}

bool is_button(FieldKind kind) {
    return kind == FieldKind::CheckBox || kind == FieldKind::Radio;
}

// Plain C under the caller's fz_try: the field takes state `state`; each widget shows it when its
// appearance has that state and "Off" otherwise. The widgets keep the appearances the file drew
// for its states (they are marked clean, so MuPDF does not draw its own over them).
void set_button(fz_context* ctx, const detail::FieldNode& node, const char* state) {
    pdf_obj* name = pdf_new_name(ctx, state);
    fz_try(ctx) {
        pdf_dict_put(ctx, node.field, PDF_NAME(V), name);
        for (pdf_obj* widget : node.widgets) {
            pdf_obj* normal = pdf_dict_getp(ctx, widget, "AP/N");
            pdf_dict_put(ctx, widget, PDF_NAME(AS), pdf_dict_get(ctx, normal, name) ? name : PDF_NAME(Off));
            pdf_clean_obj(ctx, widget);
        }
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, name);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

// The pages that hold `widgets`: by each widget's /P, or by a look through every page's
// annotations for one that names no page of the document.
std::set<int> pages_of(fz_context* ctx, const Document& doc, const std::set<pdf_obj*>& widgets) {
    const detail::KeptObjects& pages = detail::kept_pages(doc);
    QHash<pdf_obj*, int> index_of;
    for (size_t i = 0; i < pages.size(); ++i) {
        pdf_obj* page = nullptr;
        pdf_obj* listed = pages[i];
        detail::guarded(ctx, [&] { page = pdf_resolve_indirect(ctx, listed); });
        index_of.insert(page, int(i));
    }
    std::set<int> found;
    bool unplaced = false;
    for (pdf_obj* widget : widgets) {
        pdf_obj* page = nullptr;
        detail::guarded(ctx,
                        [&] { page = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, widget, PDF_NAME(P))); });
        const auto at = index_of.constFind(page);
        if (page && at != index_of.constEnd())
            found.insert(*at);
        else
            unplaced = true;
    }
    if (unplaced) {
        for (size_t i = 0; i < pages.size(); ++i) {
            pdf_obj* listed = pages[i];
            int holds = 0;
            detail::guarded(ctx, [&] {
                pdf_obj* annots = pdf_dict_get(ctx, pdf_resolve_indirect(ctx, listed), PDF_NAME(Annots));
                const int n = pdf_array_len(ctx, annots);
                for (int k = 0; k < n && !holds; ++k)
                    holds = widgets.count(pdf_resolve_indirect(ctx, pdf_array_get(ctx, annots, k))) > 0;
            });
            if (holds)
                found.insert(int(i));
        }
    }
    return found;
}

} // namespace

void fill_form(Document& doc, const std::vector<std::pair<QString, QString>>& values) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);

    // Checked first, on the form as it is, so a refusal leaves the document as it was.
    std::vector<Planned> planned;
    {
        const std::vector<detail::FieldNode> nodes = detail::terminal_fields(ctx, pdf, false);
        QHash<QString, size_t> by_name;
        for (size_t i = 0; i < nodes.size(); ++i)
            by_name.insert(QString::fromStdString(nodes[i].name), i); // a repeated name: its last field
        for (const auto& [name, value] : values) {
            const auto at = by_name.constFind(name);
            if (at == by_name.constEnd())
                refuse(QString("il modulo non ha il campo «%1»").arg(name));
            planned.push_back(plan(ctx, nodes[*at], name, value));
        }
    }
    if (planned.empty())
        return;

    // No script runs: MuPDF evaluates none while the document's JavaScript is off.
    detail::guarded(ctx, [&] {
        if (pdf_js_supported(ctx, pdf))
            pdf_disable_js(ctx, pdf);
    });

    // The widgets' pages are open while their fields change, so MuPDF marks them to be drawn
    // again. The fields are found again once the pages are open: opening them can give MuPDF's
    // objects new places in memory.
    std::vector<std::unique_ptr<detail::AnnotatedPage>> open;
    {
        QSet<QString> named;
        for (const Planned& p : planned)
            named.insert(p.name);
        std::set<pdf_obj*> widgets;
        for (const detail::FieldNode& node : detail::terminal_fields(ctx, pdf, false))
            if (named.contains(QString::fromStdString(node.name)))
                widgets.insert(node.widgets.begin(), node.widgets.end());
        for (int index : pages_of(ctx, doc, widgets))
            open.push_back(std::make_unique<detail::AnnotatedPage>(doc, index));
    }
    const std::vector<detail::FieldNode> nodes = detail::terminal_fields(ctx, pdf, true);
    QHash<QString, const detail::FieldNode*> by_name;
    for (const detail::FieldNode& node : nodes)
        by_name.insert(QString::fromStdString(node.name), &node);
    std::set<pdf_obj*> drawn; // the widgets whose appearance MuPDF draws anew
    for (const Planned& p : planned)
        if (!is_button(p.kind))
            for (pdf_obj* widget : by_name.value(p.name)->widgets)
                drawn.insert(widget);

    for (const Planned& p : planned) {
        const detail::FieldNode& node = *by_name.value(p.name);
        const char* value = p.value.constData();
        pdf_obj* field = node.field;
        const FieldKind kind = p.kind;
        detail::guarded(ctx, [&] {
            if (is_button(kind)) {
                set_button(ctx, node, value);
            } else {
                pdf_set_field_value(ctx, pdf, field, value, 1);
                if (kind == FieldKind::List)
                    pdf_dict_del(ctx, field, PDF_NAME(I)); // the chosen rows follow the value
            }
        });
    }

    bool undrawn = false;
    for (const auto& page : open) {
        pdf_page* p = page->get();
        pdf_annot* widget = nullptr;
        detail::guarded(ctx, [&] { widget = pdf_first_widget(ctx, p); });
        while (widget) {
            pdf_annot* current = widget;
            int ours = 0;
            detail::guarded(
                ctx, [&] { ours = drawn.count(pdf_resolve_indirect(ctx, pdf_annot_obj(ctx, current))) > 0; });
            if (ours) {
                try {
                    detail::guarded(ctx, [&] { pdf_update_annot(ctx, current); });
                } catch (const Error&) {
                    undrawn = true; // a widget without a font or default appearance keeps its value
                }
            }
            detail::guarded(ctx, [&] { widget = pdf_next_widget(ctx, current); });
        }
    }
    if (undrawn)
        detail::guarded(ctx, [&] {
            pdf_obj* form = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/AcroForm");
            if (pdf_is_dict(ctx, form))
                pdf_dict_puts(ctx, form, "NeedAppearances", PDF_TRUE);
        });
}

} // namespace engine
