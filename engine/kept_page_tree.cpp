#include "engine/kept_page_tree.h"

#include "engine/detail/context.h"
#include "engine/detail/document_access.h"
#include "engine/document.h"
#include "engine/error.h"

#include <QFile>

#include <unordered_set>

namespace engine {

namespace {

// The bytes of the file's end where its last "startxref" stands.
constexpr qint64 TAIL_BYTES = 1024;

// The last `length` bytes before `end` of the file at `path`; empty when it cannot be read.
QByteArray bytes_before(const QString& path, qint64 end, qint64 length) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < end || !file.seek(end - length))
        return {};
    return file.read(length);
}

// The offset the last "startxref" of `tail` gives; -1 without one.
qint64 last_startxref(const QByteArray& tail) {
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0)
        return -1;
    bool ok = false;
    const qint64 offset = tail.mid(at + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    return ok ? offset : -1;
}

bool is_type(fz_context* ctx, pdf_obj* obj, pdf_obj* type) {
    return pdf_is_dict(ctx, obj) && pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), type);
}

// The entry of object `num` in cross-reference section `section` of `pdf`; null when that
// section does not list it.
pdf_xref_entry* entry_in(pdf_document* pdf, int section, int num) {
    for (pdf_xref_subsec* sub = pdf->xref_sections[section].subsec; sub; sub = sub->next)
        if (num >= sub->start && num < sub->start + sub->len && sub->table[num - sub->start].type)
            return &sub->table[num - sub->start];
    return nullptr;
}

// Plain C under the caller's fz_try: whether the version of object `num` the sections before the
// update hold was no /Pages node (true for an object the update adds); false when it lies in an
// object stream, whose reading this check does not pay for.
bool was_no_pages_node(fz_context* ctx, pdf_document* pdf, int num) {
    for (int section = 1; section < pdf->num_xref_sections; ++section) {
        const pdf_xref_entry* entry = entry_in(pdf, section, num);
        if (!entry)
            continue;
        if (entry->type == 'f')
            return true;
        if (entry->type != 'n')
            return false;
        pdf_obj* before = nullptr;
        bool pages = false;
        fz_var(before);
        fz_var(pages);
        fz_try(ctx) {
            int found = 0;
            int generation = 0;
            int64_t stream_at = 0;
            int repair = 0;
            fz_seek(ctx, pdf->file, entry->ofs, SEEK_SET);
            before = pdf_parse_ind_obj(ctx, pdf, pdf->file, &found, &generation, &stream_at, &repair);
            pages = found != num || is_type(ctx, before, PDF_NAME(Pages));
        }
        fz_always(ctx) pdf_drop_obj(ctx, before);
        fz_catch(ctx) pages = true;
        return !pages;
    }
    return true;
}

// Plain C under the caller's fz_try: the checks on the update's own objects (see the header).
bool update_objects_keep_tree(fz_context* ctx, pdf_document* pdf, qint64 previous_end,
                              const std::unordered_set<int>& pages) {
    pdf_obj* trailer = pdf->xref_sections[0].trailer;
    const int root = pdf_to_num(ctx, pdf_dict_get(ctx, trailer, PDF_NAME(Root)));
    for (pdf_xref_subsec* sub = pdf->xref_sections[0].subsec; sub; sub = sub->next) {
        for (int i = 0; i < sub->len; ++i) {
            const pdf_xref_entry& entry = sub->table[i];
            const int num = sub->start + i;
            if (!entry.type)
                continue;
            if (num == root || (entry.type == 'n' && entry.ofs < previous_end))
                return false;
            const bool page = pages.count(num) != 0;
            if (entry.type == 'f') {
                if (page)
                    return false;
                continue;
            }
            pdf_obj* now = pdf_load_object(ctx, pdf, num);
            const bool kept = page ? is_type(ctx, now, PDF_NAME(Page)) : !is_type(ctx, now, PDF_NAME(Pages));
            pdf_drop_obj(ctx, now);
            if (!kept || (!page && !was_no_pages_node(ctx, pdf, num)))
                return false;
        }
    }
    return true;
}

} // namespace

bool update_keeps_page_tree(const Document& updated, const QString& updated_path,
                            const QString& previous_path, const std::vector<int>& numbers) {
    if (numbers.empty() || updated.needs_password())
        return false;
    const qint64 previous_end = QFile(previous_path).size();
    const qint64 length = std::min(previous_end, TAIL_BYTES);
    const QByteArray tail = bytes_before(previous_path, previous_end, length);
    if (tail.isEmpty() || bytes_before(updated_path, previous_end, length) != tail)
        return false;
    const qint64 previous_xref = last_startxref(tail);
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::opened_pdf_of(updated);
    if (previous_xref < 0 || pdf->repair_attempted || pdf->num_xref_sections < 2)
        return false;
    const std::unordered_set<int> pages(numbers.begin(), numbers.end());
    bool kept = false;
    try {
        detail::guarded(ctx, [&] {
            pdf_obj* trailer = pdf->xref_sections[0].trailer;
            kept = !pdf_dict_get(ctx, trailer, PDF_NAME(XRefStm)) &&
                   pdf_to_int64(ctx, pdf_dict_get(ctx, trailer, PDF_NAME(Prev))) == previous_xref &&
                   update_objects_keep_tree(ctx, pdf, previous_end, pages);
        });
    } catch (const Error&) {
        return false;
    }
    // Loading the update's objects may have set off a repair, after which the sections are anew.
    return kept && !pdf->repair_attempted;
}

} // namespace engine
