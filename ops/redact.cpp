#include "ops/redact.h"

#include "engine/document.h"
#include "engine/error.h"
#include "engine/form_fields.h"
#include "engine/incremental_save.h"
#include "engine/outline.h"
#include "engine/outline_edit.h"
#include "engine/page_lookup.h"
#include "engine/redaction.h"
#include "engine/save.h"
#include "engine/text_hits.h"
#include "ops/page_hits.h"

#include <algorithm>

namespace ops {

namespace {

// A text as the find bar compares it: without accents and in lower case.
QString folded(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (!c.isMark())
            out += c;
    return out.toCaseFolded();
}

bool holds(const engine::FormField& field, const QString& needle) {
    const bool valued = field.kind == engine::FieldKind::Text || field.kind == engine::FieldKind::Combo ||
                        field.kind == engine::FieldKind::List;
    return valued && folded(field.value).contains(needle);
}

// A mark over every widget of a field whose value holds `text`: applied, the field goes with its
// value and appearance wherever it shows. The pages are read only when some field holds it.
int mark_fields(engine::Document& doc, const QString& text) {
    const QString needle = folded(text);
    const std::vector<engine::FormField> fields = engine::form_fields(doc);
    if (needle.isEmpty() || std::none_of(fields.begin(), fields.end(),
                                         [&](const engine::FormField& f) { return holds(f, needle); }))
        return 0;
    int marked = 0;
    const engine::PagesByNumber numbered(doc);
    for (int i = 0; i < doc.page_count(); ++i)
        for (const engine::FieldWidget& widget : engine::page_widgets(doc, i))
            if (holds(widget.facts, needle)) {
                engine::add_redaction_mark(doc, i, {widget.rect});
                ++marked;
            }
    return marked;
}

// One character as folded() compares it, so that a folded title keeps its characters' places.
QChar folded_char(QChar c) {
    const QString one = folded(QString(c));
    return one.size() == 1 ? one.front() : c.toCaseFolded();
}

// Every outline title holding `text` has it blacked out ("█" for each character), since a title
// would otherwise keep what the pages no longer show.
void blank_outline_titles(engine::Document& doc, const QString& text) {
    QString needle;
    for (const QChar c : text)
        needle += folded_char(c);
    if (needle.isEmpty())
        return;
    const engine::Outline outline = engine::read_outline(doc);
    for (size_t i = 0; i < outline.entries.size(); ++i) {
        QString title = outline.entries[i].title;
        QString in_folds;
        for (const QChar c : title)
            in_folds += folded_char(c);
        bool changed = false;
        for (qsizetype at = in_folds.indexOf(needle); at >= 0;
             at = in_folds.indexOf(needle, at + needle.size())) {
            title.replace(at, needle.size(), QString(needle.size(), QChar(0x2588)));
            changed = true;
        }
        if (changed) {
            engine::OutlineEdit rename;
            rename.kind = engine::OutlineEdit::Kind::Rename;
            rename.entry = int(i);
            rename.title = title;
            engine::edit_outline(doc, rename);
        }
    }
}

// A hit's boxes run over the font's whole height, past the descenders of the line above and the
// ascenders of the line below: MuPDF removes every glyph whose box meets a mark, so those lines
// would lose letters nobody marked. Each box keeps the middle of the line's height, which still
// meets every glyph of the found text.
std::vector<QRectF> line_marks(const QList<QRectF>& boxes) {
    std::vector<QRectF> marks;
    for (const QRectF& box : boxes) {
        const double trim = box.height() * 0.2;
        marks.push_back(box.adjusted(0, trim, 0, -trim));
    }
    return marks;
}

} // namespace

int mark_text(engine::Document& doc, const QString& path, const engine::Secret& password, const QString& text,
              const engine::WorkProgress& progress) {
    // The find bar's own matching, so a mark lands on each place the find bar shows, on every core.
    const std::vector<std::vector<engine::TextHit>> found =
        find_hits_on_pages(path, password, text, progress);
    const int total = int(found.size());
    if (total != doc.page_count())
        throw engine::Error("il documento è cambiato durante la ricerca");
    int marked = 0;
    // Each page found by its number: a walk of a long flat tree for every page is quadratic.
    const engine::PagesByNumber numbered(doc);
    for (int i = 0; i < total; ++i) {
        for (const engine::TextHit& hit : found[size_t(i)]) {
            engine::add_redaction_mark(doc, i, line_marks(hit.boxes));
            ++marked;
        }
        if (i % 256 == 0)
            progress.check();
    }
    marked += mark_fields(doc, text);
    if (marked > 0)
        blank_outline_titles(doc, text);
    return marked;
}

void write_area_mark(engine::Document& doc, const RedactionArea& area, const QString& target) {
    engine::add_redaction_mark(doc, area.page, {area.rect});
    // Marks are annotations: an update of the file they were made on, as other annotations are.
    // Applying them writes the whole file anew, earlier revisions gone.
    engine::save_changes(doc, target);
}

int write_text_marks(engine::Document& doc, const QString& path, const engine::Secret& password,
                     const QString& text, const QString& target, const engine::WorkProgress& progress) {
    const int marked = mark_text(doc, path, password, text, progress);
    if (marked == 0)
        throw engine::Error(QString("testo non trovato: «%1»").arg(text).toStdString());
    progress.check();
    // A text is marked on any number of pages: an update holding most of the pages again would
    // be slower to write, and to read, than the file written anew.
    engine::save_document(doc, target);
    return marked;
}

void write_redactions(engine::Document& doc, bool metadata, const QString& target,
                      const engine::WorkProgress& progress) {
    if (engine::redaction_mark_count(doc) == 0)
        throw engine::Error("nessuna area da oscurare: segnarne prima almeno una");
    engine::apply_redactions(doc, progress);
    if (metadata)
        engine::remove_metadata(doc);
    progress.check();
    // A full rewrite with unused objects dropped: the content streams, pictures and fields that
    // held what went are not in the new file at all.
    engine::save_document(doc, target);
}

void write_redaction(engine::Document& doc, const QString& path, const engine::Secret& password,
                     const RedactOptions& options, const QString& target,
                     const engine::WorkProgress& progress) {
    for (const QString& text : options.texts)
        if (mark_text(doc, path, password, text, progress) == 0)
            throw engine::Error(QString("testo non trovato: «%1»").arg(text).toStdString());
    for (const RedactionArea& area : options.areas)
        engine::add_redaction_mark(doc, area.page, {area.rect});
    write_redactions(doc, options.metadata, target, progress);
}

} // namespace ops
