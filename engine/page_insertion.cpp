// Inserting the pages of another document: a small graft of the pages and their annotations.

#include "engine/detail/object_copier.h"
#include "engine/detail/page_list_edit.h"
#include "engine/error.h"
#include "engine/page_arrangement.h"

#include <memory>
#include <new>
#include <unordered_map>

namespace engine {

using detail::copy_inherited;
using detail::guarded;
using detail::KeptObjects;
using detail::number_of;
using detail::tolerant;

namespace {

// Plain C under the caller's fz_try: a new page of `dst` with `page`'s own and inherited contents,
// resources, boxes and rotation copied through `copier` (whose queue, rather than MuPDF's graft,
// which recurses once per reference, follows a chain of any length). Gives a new reference.
pdf_obj* graft_page(fz_context* ctx, detail::ObjectCopier& copier, pdf_document* dst, pdf_obj* page) {
    static pdf_obj* const copied[] = {PDF_NAME(Contents), PDF_NAME(Resources), PDF_NAME(MediaBox),
                                      PDF_NAME(CropBox),  PDF_NAME(BleedBox),  PDF_NAME(TrimBox),
                                      PDF_NAME(ArtBox),   PDF_NAME(Rotate),    PDF_NAME(UserUnit)};
    pdf_obj* dict = nullptr;
    pdf_obj* ref = nullptr;
    fz_var(dict);
    fz_var(ref);
    fz_try(ctx) {
        dict = pdf_new_dict(ctx, dst, 4);
        pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Page));
        for (pdf_obj* key : copied) {
            pdf_obj* value = pdf_dict_get_inheritable(ctx, page, key);
            if (value)
                pdf_dict_put_drop(ctx, dict, key, copier.copy(value));
        }
        copier.finish();
        ref = pdf_add_object(ctx, dst, dict);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return ref;
}

// Plain C under the caller's fz_try: an explicit destination `dest` of the source as one of `dst`,
// its page being the inserted page `page`.
pdf_obj* graft_destination(fz_context* ctx, detail::ObjectCopier& copier, pdf_document* dst, pdf_obj* dest,
                           pdf_obj* page) {
    const int length = pdf_array_len(ctx, dest);
    pdf_obj* copy = pdf_new_array(ctx, dst, length);
    fz_try(ctx) {
        pdf_array_push(ctx, copy, page);
        for (int i = 1; i < length; ++i)
            pdf_array_push_drop(ctx, copy, copier.copy(pdf_array_get(ctx, dest, i)));
    }
    fz_catch(ctx) {
        pdf_drop_obj(ctx, copy);
        fz_rethrow(ctx);
    }
    return copy;
}

// One annotation of a source page as it is copied: what it refers to in the source.
struct SourceAnnotation {
    pdf_obj* annot = nullptr;   // borrowed from the source
    bool carried = false;       // not a widget, a popup or anything but an annotation
    bool internal_link = false; // leads to a page of the source (the page below)
    int target = 0;             // that page's object number in the source
    pdf_obj* dest = nullptr;    // the explicit destination, borrowed from the source
};

SourceAnnotation read_source_annotation(fz_context* ctx, pdf_document* src, pdf_obj* annots, int i) {
    SourceAnnotation read;
    tolerant(ctx, [&] {
        pdf_obj* annot = pdf_array_get(ctx, annots, i);
        if (!pdf_is_dict(ctx, annot))
            return;
        pdf_obj* subtype = pdf_dict_get(ctx, annot, PDF_NAME(Subtype));
        read.annot = annot;
        read.carried =
            !pdf_name_eq(ctx, subtype, PDF_NAME(Widget)) && !pdf_name_eq(ctx, subtype, PDF_NAME(Popup));
        if (!pdf_name_eq(ctx, subtype, PDF_NAME(Link)))
            return;
        pdf_obj* dest = pdf_dict_get(ctx, annot, PDF_NAME(Dest));
        pdf_obj* action = pdf_dict_get(ctx, annot, PDF_NAME(A));
        if (!dest && pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
            dest = pdf_dict_get(ctx, action, PDF_NAME(D));
        if (!dest)
            return;
        read.internal_link = true;
        if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest))
            dest = pdf_lookup_dest(ctx, src, dest);
        if (pdf_is_dict(ctx, dest))
            dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
        read.dest = dest;
        read.target = number_of(ctx, pdf_array_get(ctx, dest, 0));
    });
    return read;
}

// Plain C under the caller's fz_try: adds to `page` of `dst` a copy of the source annotation
// `annot`, copied through `copier` but for what would pull in source pages: its page (now `page`),
// its popup and parent, and its destination (`dest_page` when it leads to an inserted page).
void graft_annotation(fz_context* ctx, detail::ObjectCopier& copier, pdf_document* dst, pdf_obj* page,
                      const SourceAnnotation* read, pdf_obj* dest_page) {
    pdf_obj* dict = nullptr;
    pdf_obj* ref = nullptr;
    fz_var(dict);
    fz_var(ref);
    fz_try(ctx) {
        pdf_obj* annot = read->annot;
        dict = pdf_new_dict(ctx, dst, pdf_dict_len(ctx, annot));
        const int length = pdf_dict_len(ctx, annot);
        for (int k = 0; k < length; ++k) {
            pdf_obj* key = pdf_dict_get_key(ctx, annot, k);
            if (pdf_name_eq(ctx, key, PDF_NAME(P)) || pdf_name_eq(ctx, key, PDF_NAME(Popup)) ||
                pdf_name_eq(ctx, key, PDF_NAME(Parent)) || pdf_name_eq(ctx, key, PDF_NAME(IRT)) ||
                (read->internal_link &&
                 (pdf_name_eq(ctx, key, PDF_NAME(Dest)) || pdf_name_eq(ctx, key, PDF_NAME(A)))))
                continue;
            pdf_dict_put_drop(ctx, dict, key, copier.copy(pdf_dict_get_val(ctx, annot, k)));
        }
        pdf_dict_put(ctx, dict, PDF_NAME(P), page);
        if (dest_page)
            pdf_dict_put_drop(ctx, dict, PDF_NAME(Dest),
                              graft_destination(ctx, copier, dst, read->dest, dest_page));
        copier.finish();
        ref = pdf_add_object(ctx, dst, dict);
        pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        if (!annots)
            annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 4);
        pdf_array_push(ctx, annots, ref);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, ref);
        pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

} // namespace

void insert_document_pages(Document& doc, Document& source, int after) {
    fz_context* ctx = detail::context();
    pdf_document* dst = detail::pdf_of(doc);
    pdf_document* src = detail::pdf_of(source);
    const KeptObjects& pages = detail::page_objects(doc);
    const KeptObjects& incoming = detail::page_objects(source);
    const int count = int(pages.size());
    if (after < -1 || after >= count)
        throw Error(QString("pagina %1 inesistente: il documento ha %2 pagine")
                        .arg(after + 1)
                        .arg(count)
                        .toStdString());
    try {
        // One copier for every page inserted, so what they share is copied once.
        detail::ObjectCopier copier(ctx, src, dst);
        guarded(ctx, [&] { copier.start(); });

        KeptObjects inserted;
        std::unordered_map<int, size_t> place_of; // source page object number -> inserted page
        for (size_t i = 0; i < incoming.size(); ++i) {
            pdf_obj* page = nullptr;
            guarded(ctx, [&] { page = graft_page(ctx, copier, dst, incoming[i]); });
            try {
                inserted.keep(ctx, page);
            } catch (...) {
                pdf_drop_obj(ctx, page);
                throw;
            }
            pdf_drop_obj(ctx, page);
            if (const int number = number_of(ctx, incoming[i]))
                place_of.emplace(number, i);
        }
        // Annotations once every page is there, so a link can lead to any inserted page.
        for (size_t i = 0; i < incoming.size(); ++i) {
            pdf_obj* annots = nullptr;
            int annot_count = 0;
            tolerant(ctx, [&] {
                annots = pdf_dict_get(ctx, incoming[i], PDF_NAME(Annots));
                annot_count = pdf_array_len(ctx, annots);
            });
            for (int a = 0; a < annot_count; ++a) {
                const SourceAnnotation read = read_source_annotation(ctx, src, annots, a);
                if (!read.carried)
                    continue;
                pdf_obj* dest_page = nullptr;
                if (read.internal_link) {
                    const auto found = place_of.find(read.target);
                    // A link into a page that is not coming along would lead nowhere.
                    if (found == place_of.end())
                        continue;
                    dest_page = inserted[found->second];
                }
                pdf_obj* page = inserted[i];
                guarded(ctx, [&] { graft_annotation(ctx, copier, dst, page, &read, dest_page); });
            }
        }

        KeptObjects result;
        for (int i = 0; i <= after; ++i)
            result.keep(ctx, pages[size_t(i)]);
        for (size_t i = 0; i < inserted.size(); ++i)
            result.keep(ctx, inserted[i]);
        for (int i = after + 1; i < count; ++i)
            result.keep(ctx, pages[size_t(i)]);
        for (int i = 0; i < count; ++i)
            copy_inherited(ctx, pages[size_t(i)]);
        detail::hold_pages(ctx, doc, std::move(result));
    } catch (const std::bad_alloc&) {
        throw Error("memoria insufficiente per inserire le pagine");
    }
}

} // namespace engine
