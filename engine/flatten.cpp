#include "engine/flatten.h"

#include "engine/detail/annotated_page.h"
#include "engine/detail/context.h"
#include "engine/detail/document_access.h"
#include "engine/detail/page_resources.h"
#include "engine/error.h"

namespace engine {

namespace {

// The appearance that shows `annot` as it stands: its /AP /N stream, or the state /AS picks of
// /N's states; null when it has none.
pdf_obj* normal_appearance(fz_context* ctx, pdf_obj* annot) {
    pdf_obj* normal = pdf_dict_getp(ctx, annot, "AP/N");
    if (pdf_is_stream(ctx, normal))
        return normal;
    if (!pdf_is_dict(ctx, normal))
        return nullptr;
    pdf_obj* state = pdf_dict_get(ctx, normal, pdf_dict_get(ctx, annot, PDF_NAME(AS)));
    return pdf_is_stream(ctx, state) ? state : nullptr;
}

// The matrix that lays an appearance form (after its own /Matrix, which Do applies) onto the
// annotation's rectangle, as readers draw it.
fz_matrix placement(fz_context* ctx, pdf_obj* annot, pdf_obj* form) {
    const fz_rect rect = pdf_dict_get_rect(ctx, annot, PDF_NAME(Rect));
    const fz_rect box = fz_transform_rect(pdf_xobject_bbox(ctx, form), pdf_xobject_matrix(ctx, form));
    const float w = box.x1 > box.x0 ? (rect.x1 - rect.x0) / (box.x1 - box.x0) : 1;
    const float h = box.y1 > box.y0 ? (rect.y1 - rect.y0) / (box.y1 - box.y0) : 1;
    return fz_pre_scale(fz_translate(rect.x0 - box.x0 * w, rect.y0 - box.y0 * h), w, h);
}

// An annotation that does not turn with the page (a note's icon) is shown upright, turned about the
// upper-left corner of its rectangle against the page's rotation: drawn into the page, it is turned
// so too.
fz_matrix upright(fz_context* ctx, pdf_obj* annot, fz_matrix m, int rotation) {
    if (rotation == 0 || !(pdf_dict_get_int(ctx, annot, PDF_NAME(F)) & PDF_ANNOT_IS_NO_ROTATE))
        return m;
    const fz_rect rect = pdf_dict_get_rect(ctx, annot, PDF_NAME(Rect));
    const fz_matrix about = fz_concat(fz_translate(-rect.x0, -rect.y1),
                                      fz_concat(fz_rotate(float(rotation)), fz_translate(rect.x0, rect.y1)));
    return fz_concat(m, about);
}

// Plain C under the caller's fz_try: flattens one page object.
void flatten_page(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
    pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    const int count = pdf_array_len(ctx, annots);
    if (count == 0) {
        if (annots)
            pdf_dict_del(ctx, page, PDF_NAME(Annots));
        return;
    }
    fz_buffer* before = nullptr;
    fz_buffer* after = nullptr;
    pdf_obj* kept = nullptr;
    pdf_obj* contents = nullptr;
    fz_var(before);
    fz_var(after);
    fz_var(kept);
    fz_var(contents);
    fz_try(ctx) {
        pdf_obj* resources = detail::own_page_resources(ctx, doc, page);
        pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
        if (!pdf_is_dict(ctx, xobjects))
            xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 4);

        int rotation = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate))) % 360;
        if (rotation < 0)
            rotation += 360;
        rotation = 90 * ((rotation + 45) / 90) % 360;
        after = fz_new_buffer(ctx, 256);
        fz_append_string(ctx, after, "\nQ\n");
        kept = pdf_new_array(ctx, doc, 1);
        int serial = 0, drawn = 0;
        for (int i = 0; i < count; ++i) {
            pdf_obj* listed = pdf_array_get(ctx, annots, i);
            pdf_obj* annot = pdf_resolve_indirect(ctx, listed);
            if (!pdf_is_dict(ctx, annot))
                continue;
            pdf_obj* subtype = pdf_dict_get(ctx, annot, PDF_NAME(Subtype));
            if (pdf_name_eq(ctx, subtype, PDF_NAME(Link))) {
                pdf_array_push(ctx, kept, listed);
                continue;
            }
            if (pdf_name_eq(ctx, subtype, PDF_NAME(Popup)))
                continue;
            const int flags = pdf_dict_get_int(ctx, annot, PDF_NAME(F));
            if (flags & (PDF_ANNOT_IS_HIDDEN | PDF_ANNOT_IS_INVISIBLE))
                continue;
            pdf_obj* form = normal_appearance(ctx, annot);
            if (!form)
                continue;
            const fz_matrix m = upright(ctx, annot, placement(ctx, annot, form), rotation);
            char name[32];
            do
                fz_snprintf(name, sizeof name, "ZkFlat%d", ++serial);
            while (pdf_dict_gets(ctx, xobjects, name));
            pdf_dict_puts(ctx, xobjects, name, form);
            fz_append_printf(ctx, after, "q %g %g %g %g %g %g cm /%s Do Q\n", m.a, m.b, m.c, m.d, m.e, m.f,
                             name);
            ++drawn;
        }
        if (drawn > 0) {
            before = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>("q\n"), 2);
            contents = pdf_new_array(ctx, doc, 4);
            pdf_array_push_drop(ctx, contents, pdf_add_stream(ctx, doc, before, nullptr, 0));
            pdf_obj* old = pdf_dict_get(ctx, page, PDF_NAME(Contents));
            if (pdf_is_array(ctx, old)) {
                const int n = pdf_array_len(ctx, old);
                for (int i = 0; i < n; ++i)
                    pdf_array_push(ctx, contents, pdf_array_get(ctx, old, i));
            } else if (old) {
                pdf_array_push(ctx, contents, old);
            }
            pdf_array_push_drop(ctx, contents, pdf_add_stream(ctx, doc, after, nullptr, 0));
            pdf_dict_put(ctx, page, PDF_NAME(Contents), contents);
        }
        if (pdf_array_len(ctx, kept) > 0)
            pdf_dict_put(ctx, page, PDF_NAME(Annots), kept);
        else
            pdf_dict_del(ctx, page, PDF_NAME(Annots));
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, before);
        fz_drop_buffer(ctx, after);
        pdf_drop_obj(ctx, kept);
        pdf_drop_obj(ctx, contents);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

// Lets MuPDF draw the appearance of every annotation and widget of page `index` that lacks one or
// waits to be drawn again (a field whose value has changed). One it cannot draw is left as it is.
void draw_missing_appearances(Document& doc, int index) {
    fz_context* ctx = detail::context();
    const detail::AnnotatedPage page(doc, index);
    pdf_page* p = page.get();
    for (int widgets = 0; widgets < 2; ++widgets) {
        pdf_annot* annot = nullptr;
        detail::guarded(ctx, [&] { annot = widgets ? pdf_first_widget(ctx, p) : pdf_first_annot(ctx, p); });
        while (annot) {
            pdf_annot* current = annot;
            try {
                detail::guarded(ctx, [&] { pdf_update_annot(ctx, current); });
            } catch (const Error&) {
                // drawn as it was, or not at all
            }
            detail::guarded(
                ctx, [&] { annot = widgets ? pdf_next_widget(ctx, current) : pdf_next_annot(ctx, current); });
        }
    }
}

} // namespace

void flatten_annotations(Document& doc) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    const int pages = doc.page_count();
    for (int i = 0; i < pages; ++i) {
        int annotated = 0;
        pdf_obj* object = detail::page_object(doc, i);
        detail::guarded(
            ctx, [&] { annotated = pdf_array_len(ctx, pdf_dict_get(ctx, object, PDF_NAME(Annots))) > 0; });
        if (annotated)
            draw_missing_appearances(doc, i);
        // Found again: loading the page may have given its objects new places in memory.
        pdf_obj* page = detail::page_object(doc, i);
        detail::guarded(ctx, [&] { flatten_page(ctx, pdf, page); });
    }
    detail::guarded(ctx, [&] {
        pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root));
        pdf_dict_del(ctx, root, PDF_NAME(AcroForm));
    });
}

} // namespace engine
