#pragma once
// The fields of a document's form (AcroForm): listing them and filling them. No script of the
// document is ever run: calculations, validations and formatting are not evaluated.

#include <QRectF>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace engine {

class Document;

enum class FieldKind { Text, CheckBox, Radio, Combo, List, Signature, Button };

// The word the command line prints for `kind`: "text", "checkbox", "radio", "combo", "list",
// "signature", "button".
QString field_kind_word(FieldKind kind);

// One terminal field: the one that holds a value (a radio group, not its buttons).
struct FormField {
    QString name; // full name, the names from the top field down joined by "."
    FieldKind kind = FieldKind::Text;
    QString value; // a text, the chosen state of a check box or radio group ("Off" for none)
    // Combo and list: the values offered (export values); check box and radio group: the names of
    // the states that turn a button on.
    QStringList choices;
    bool read_only = false;
    bool required = false; // the form asks for a value before it is submitted
    int max_length = 0;    // text: the most characters it takes, 0 for no limit
};

// The terminal fields in the form's order. A broken form is read as far as it goes: a loop of
// kids is walked once, a field without a type is left out, nesting and count are bounded.
// Throws engine::Error.
std::vector<FormField> form_fields(const Document& doc);

// One widget of a page, where the window puts an editor over it.
struct FieldWidget {
    QString field; // the full name of the terminal field it belongs to
    FieldKind kind = FieldKind::Text;
    QRectF rect;      // as the page is shown (crop box, rotation applied), y down
    QString on_state; // check box and radio button: the state this widget turns on
    bool multiline = false;
    FormField facts; // the field's value, choices and limits as it is now
};

// The widgets of page `index` that belong to a field of the form, in the page's order. Throws
// engine::Error.
std::vector<FieldWidget> page_widgets(const Document& doc, int index);

// Whether the form carries scripts that a reader would run on its fields: a calculation order, or
// a field or widget with actions for keystrokes, formatting, validation or calculation. This
// program never runs them. Throws engine::Error.
bool form_has_scripts(const Document& doc);

// Fills the fields named, in order, each with its value: a text (cut to the field's maximum
// length), a check box or radio group by the name of the state to turn on (or "Off"), a combo or
// list by one of the values it offers. The widgets' appearances are drawn again by MuPDF; one it
// cannot draw (no default appearance, no font) keeps its value and the form asks readers to draw
// it (/NeedAppearances). Everything is checked before anything changes: a field the form lacks, a
// choice or state it does not offer, a read-only, signature or push-button field throws an
// engine::Error naming it, with `doc` unchanged. Changes `doc` in memory only.
void fill_form(Document& doc, const std::vector<std::pair<QString, QString>>& values);

} // namespace engine
