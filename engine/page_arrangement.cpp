#include "engine/page_arrangement.h"

#include "engine/detail/page_list_edit.h"
#include "engine/error.h"

#include <new>
#include <vector>

namespace engine {

using detail::copy_inherited;
using detail::guarded;
using detail::KeptObjects;
using detail::number_of;

namespace {

// ---- Copies of pages --------------------------------------------------------------------------

// The keys of a form field, as against those of its widget.
pdf_obj* const FIELD_KEYS[] = {PDF_NAME(FT), PDF_NAME(Parent), PDF_NAME(T),      PDF_NAME(TU),
                               PDF_NAME(Ff), PDF_NAME(V),      PDF_NAME(DV),     PDF_NAME(Opt),
                               PDF_NAME(TI), PDF_NAME(I),      PDF_NAME(MaxLen), PDF_NAME(DA),
                               PDF_NAME(Q),  PDF_NAME(DS),     PDF_NAME(Lock)};

// Plain C under the caller's fz_try. `widget` (a reference) is a field's only widget, merged with
// it in one dictionary; `copy` is a copy of that dictionary. The field's keys move to a field
// dictionary of their own that takes the widget's place among its parent's kids (or the form's
// fields), with both widgets as its kids.
void share_field(fz_context* ctx, pdf_document* doc, pdf_obj* widget, pdf_obj* copy_ref) {
    pdf_obj* field = nullptr;
    pdf_obj* field_ref = nullptr;
    pdf_obj* kids = nullptr;
    fz_var(field);
    fz_var(field_ref);
    fz_var(kids);
    fz_try(ctx) {
        pdf_obj* copy = pdf_resolve_indirect(ctx, copy_ref);
        field = pdf_new_dict(ctx, doc, 8);
        for (pdf_obj* key : FIELD_KEYS) {
            pdf_obj* value = pdf_dict_get(ctx, widget, key);
            if (!value)
                continue;
            pdf_dict_put(ctx, field, key, value);
            pdf_dict_del(ctx, widget, key);
            pdf_dict_del(ctx, copy, key);
        }
        kids = pdf_new_array(ctx, doc, 2);
        pdf_array_push(ctx, kids, widget);
        pdf_array_push(ctx, kids, copy_ref);
        pdf_dict_put(ctx, field, PDF_NAME(Kids), kids);
        field_ref = pdf_add_object(ctx, doc, field);
        pdf_dict_put(ctx, widget, PDF_NAME(Parent), field_ref);
        pdf_dict_put(ctx, copy, PDF_NAME(Parent), field_ref);
        pdf_obj* parent = pdf_dict_get(ctx, field, PDF_NAME(Parent));
        pdf_obj* siblings = parent ? pdf_dict_get(ctx, parent, PDF_NAME(Kids))
                                   : pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
        const int place = pdf_array_find(ctx, siblings, widget);
        if (place >= 0)
            pdf_array_put(ctx, siblings, place, field_ref);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, kids);
        pdf_drop_obj(ctx, field_ref);
        pdf_drop_obj(ctx, field);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

// Plain C under the caller's fz_try: the copy of annotation `annot` (a copy's own reference in
// `copies`, same place as in `annots`) points at the copies of the annotations it pointed at.
void repoint_within_page(fz_context* ctx, pdf_obj* annots, pdf_obj* copies, pdf_obj* copy) {
    static pdf_obj* const keys[] = {PDF_NAME(Popup), PDF_NAME(Parent), PDF_NAME(IRT)};
    const int count = pdf_array_len(ctx, annots);
    for (pdf_obj* key : keys) {
        pdf_obj* target = pdf_dict_get(ctx, copy, key);
        if (!pdf_is_indirect(ctx, target))
            continue;
        for (int j = 0; j < count; ++j)
            if (pdf_to_num(ctx, pdf_array_get(ctx, annots, j)) == pdf_to_num(ctx, target)) {
                pdf_dict_put(ctx, copy, key, pdf_array_get(ctx, copies, j));
                break;
            }
    }
}

// Plain C under the caller's fz_try: a new page object like `page` (which already carries what
// it inherits), sharing its contents and resources, with copies of its annotations. Gives a new
// reference.
pdf_obj* copy_page(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
    pdf_obj* dict = nullptr;
    pdf_obj* ref = nullptr;
    pdf_obj* copies = nullptr;
    pdf_obj* annot_copy = nullptr;
    pdf_obj* annot_ref = nullptr;
    fz_var(dict);
    fz_var(ref);
    fz_var(copies);
    fz_var(annot_copy);
    fz_var(annot_ref);
    fz_try(ctx) {
        dict = pdf_deep_copy_obj(ctx, pdf_resolve_indirect(ctx, page));
        pdf_dict_del(ctx, dict, PDF_NAME(Annots));
        ref = pdf_add_object(ctx, doc, dict);
        pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        const int count = pdf_array_len(ctx, annots);
        if (count > 0) {
            copies = pdf_new_array(ctx, doc, count);
            for (int i = 0; i < count; ++i) {
                pdf_obj* annot = pdf_array_get(ctx, annots, i);
                if (!pdf_is_dict(ctx, annot)) {
                    pdf_array_push(ctx, copies, PDF_NULL);
                    continue;
                }
                annot_copy = pdf_deep_copy_obj(ctx, pdf_resolve_indirect(ctx, annot));
                pdf_dict_put(ctx, annot_copy, PDF_NAME(P), ref);
                annot_ref = pdf_add_object(ctx, doc, annot_copy);
                pdf_array_push(ctx, copies, annot_ref);
                pdf_drop_obj(ctx, annot_ref);
                annot_ref = nullptr;
                pdf_drop_obj(ctx, annot_copy);
                annot_copy = nullptr;
            }
            for (int i = 0; i < count; ++i) {
                pdf_obj* copy = pdf_array_get(ctx, copies, i);
                if (pdf_is_null(ctx, copy))
                    continue;
                pdf_obj* original = pdf_array_get(ctx, annots, i);
                if (pdf_name_eq(ctx, pdf_dict_get(ctx, copy, PDF_NAME(Subtype)), PDF_NAME(Widget))) {
                    // The copy shows and edits the same field as the widget it was copied from.
                    if (pdf_dict_get(ctx, original, PDF_NAME(T)) && pdf_is_indirect(ctx, original)) {
                        share_field(ctx, doc, original, copy);
                    } else {
                        pdf_obj* field = pdf_dict_get(ctx, copy, PDF_NAME(Parent));
                        pdf_obj* kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
                        if (pdf_is_array(ctx, kids))
                            pdf_array_push(ctx, kids, copy);
                    }
                } else {
                    repoint_within_page(ctx, annots, copies, pdf_resolve_indirect(ctx, copy));
                }
            }
            // Entries that were no annotations are left out of the copy.
            pdf_obj* kept = pdf_dict_put_array(ctx, dict, PDF_NAME(Annots), count);
            for (int i = 0; i < count; ++i)
                if (!pdf_is_null(ctx, pdf_array_get(ctx, copies, i)))
                    pdf_array_push(ctx, kept, pdf_array_get(ctx, copies, i));
        }
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, annot_ref);
        pdf_drop_obj(ctx, annot_copy);
        pdf_drop_obj(ctx, copies);
        pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx) {
        pdf_drop_obj(ctx, ref);
        fz_rethrow(ctx);
    }
    return ref;
}

} // namespace

void arrange_pages(Document& doc, const std::vector<int>& order) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    const KeptObjects& pages = detail::page_objects(doc);
    const int count = int(pages.size());
    if (order.empty())
        throw Error("il documento deve conservare almeno una pagina");
    try {
        std::vector<int> listed(size_t(count), 0);
        for (int index : order) {
            if (index < 0 || index >= count)
                throw Error(QString("pagina %1 inesistente: il documento ha %2 pagine")
                                .arg(index + 1)
                                .arg(count)
                                .toStdString());
            ++listed[size_t(index)];
        }
        // What the pages inherit goes onto them first, so copies carry it and the flat tree loses
        // nothing.
        for (int i = 0; i < count; ++i)
            if (listed[size_t(i)])
                copy_inherited(ctx, pages[size_t(i)]);

        KeptObjects result;
        std::vector<bool> placed(size_t(count), false);
        for (int index : order) {
            pdf_obj* page = pages[size_t(index)];
            if (!placed[size_t(index)]) {
                placed[size_t(index)] = true;
                result.keep(ctx, page);
                continue;
            }
            pdf_obj* copy = nullptr;
            guarded(ctx, [&] { copy = copy_page(ctx, pdf, page); });
            try {
                result.keep(ctx, copy);
            } catch (...) {
                pdf_drop_obj(ctx, copy);
                throw;
            }
            pdf_drop_obj(ctx, copy);
        }

        detail::PageNumbers removed;
        std::vector<pdf_obj*> removed_pages;
        for (int i = 0; i < count; ++i)
            if (!listed[size_t(i)]) {
                removed_pages.push_back(pages[size_t(i)]);
                if (const int number = number_of(ctx, pages[size_t(i)]))
                    removed.insert(number);
            }
        if (!removed.empty())
            detail::forget_removed_pages(ctx, pdf, result, removed_pages, removed);
        detail::hold_pages(ctx, doc, std::move(result));
        // Whatever else still names a removed page (a named destination, an opening action, the
        // structure tree) now names nothing, so saving does not keep the page as an orphan.
        for (int number : removed)
            guarded(ctx, [&] { pdf_update_object(ctx, pdf, number, PDF_NULL); });
    } catch (const std::bad_alloc&) {
        throw Error("memoria insufficiente per riordinare le pagine");
    }
}

} // namespace engine
