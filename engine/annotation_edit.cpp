/*
 * Lists the annotations of a page and deletes, rewrites or moves one of them. An annotation is
 * named by its number, its place in MuPDF's list for the page, and each change looks that number
 * up again, so no MuPDF pointer is kept between calls. A number holds only while the list is
 * unchanged: once number 1 is deleted, the old 2 is 1. New text makes MuPDF update the appearance,
 * while a move rewrites coordinates and keeps the drawing.
 */
#include "engine/annotations.h"
#include "engine/detail/annotated_page.h"
#include "engine/detail/document_access.h"
#include "engine/error.h"

#include <QByteArray>

namespace engine {

namespace {

// Any line annotation counts as an Arrow, whatever its endings. Types without a kind of their own
// become Other, and the listing's subtype still tells them apart.
AnnotationKind kind_of(enum pdf_annot_type type) {
    switch (type) {
    case PDF_ANNOT_HIGHLIGHT:
        return AnnotationKind::Highlight;
    case PDF_ANNOT_UNDERLINE:
        return AnnotationKind::Underline;
    case PDF_ANNOT_STRIKE_OUT:
        return AnnotationKind::StrikeOut;
    case PDF_ANNOT_TEXT:
        return AnnotationKind::Note;
    case PDF_ANNOT_FREE_TEXT:
        return AnnotationKind::FreeText;
    case PDF_ANNOT_INK:
        return AnnotationKind::Ink;
    case PDF_ANNOT_SQUARE:
        return AnnotationKind::Square;
    case PDF_ANNOT_CIRCLE:
        return AnnotationKind::Circle;
    case PDF_ANNOT_LINE:
        return AnnotationKind::Arrow;
    case PDF_ANNOT_REDACT:
        return AnnotationKind::Redact;
    default:
        return AnnotationKind::Other;
    }
}

// Plain C under the caller's fz_try: a new array of `array`'s x, y numbers, each point moved by
// (dx, dy). Arrays are written anew: MuPDF cannot change a number in place in every array it holds.
pdf_obj* shifted(fz_context* ctx, pdf_document* doc, pdf_obj* array, float dx, float dy) {
    const int n = pdf_array_len(ctx, array);
    pdf_obj* moved = pdf_new_array(ctx, doc, n);
    // Even places are x, odd ones y: [10 20 30 40] moved by (5, -2) becomes [15 18 35 38]. The
    // caller owns the new array.
    for (int i = 0; i < n; ++i)
        pdf_array_push_real(ctx, moved, pdf_array_get_real(ctx, array, i) + (i % 2 == 0 ? dx : dy));
    return moved;
}

// Plain C under the caller's fz_try: moves the points of `dict`'s entry `key`, when it has one.
void shift_entry(fz_context* ctx, pdf_document* doc, pdf_obj* dict, const char* key, float dx, float dy) {
    pdf_obj* array = pdf_dict_gets(ctx, dict, key);
    if (pdf_is_array(ctx, array))
        pdf_dict_puts_drop(ctx, dict, key, shifted(ctx, doc, array, dx, dy));
}

// Plain C under the caller's fz_try: moves one annotation's geometry by (dx, dy) in the page's own
// user space. The dictionary is marked clean again so MuPDF does not draw anew an appearance that
// another program made.
void shift_annotation(fz_context* ctx, pdf_document* doc, pdf_obj* annot, float dx, float dy) {
    // These entries are flat lists of x, y pairs, so one helper serves them; /InkList holds one
    // such list for each stroke and is rebuilt below.
    for (const char* key : {"Rect", "QuadPoints", "L", "Vertices", "CL"})
        shift_entry(ctx, doc, annot, key, dx, dy);
    pdf_obj* ink = pdf_dict_get(ctx, annot, PDF_NAME(InkList));
    if (pdf_is_array(ctx, ink)) {
        const int strokes = pdf_array_len(ctx, ink);
        pdf_obj* moved = pdf_new_array(ctx, doc, strokes);
        fz_try(ctx) {
            for (int i = 0; i < strokes; ++i)
                pdf_array_push_drop(ctx, moved, shifted(ctx, doc, pdf_array_get(ctx, ink, i), dx, dy));
            // Put in place only when every stroke is done, so a failure before this leaves the old
            // list whole. The dictionary takes its own reference, which is why `moved` is dropped
            // on both ways out.
            pdf_dict_put(ctx, annot, PDF_NAME(InkList), moved);
        }
        fz_always(ctx) {
            pdf_drop_obj(ctx, moved);
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
    }
    pdf_obj* popup = pdf_dict_get(ctx, annot, PDF_NAME(Popup));
    // The pop-up window follows its annotation. One that names the annotation itself is passed
    // over, as its /Rect has been moved already and would go twice as far.
    if (pdf_is_dict(ctx, popup) && pdf_resolve_indirect(ctx, popup) != annot)
        shift_entry(ctx, doc, popup, "Rect", dx, dy);
    // Has to be last: each entry written above marks the dictionary as changed again.
    pdf_clean_obj(ctx, annot);
}

QString text_of(const char* utf8) {
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

} // namespace

std::vector<AnnotationInfo> page_annotations(const Document& doc, int index) {
    fz_context* ctx = detail::context();
    const detail::AnnotatedPage page(doc, index);
    pdf_page* p = page.get();
    std::vector<AnnotationInfo> found;
    int number = 0;
    // The number grows in the loop's own step, so annotations passed over by `continue` still
    // count. With a pop-up at 0 and a highlight at 1, the highlight is listed as 1, the place
    // MuPDF has it at.
    for (pdf_annot* a = nullptr;; ++number) {
        pdf_annot* previous = a;
        detail::guarded(ctx, [&] { a = previous ? pdf_next_annot(ctx, previous) : pdf_first_annot(ctx, p); });
        if (!a)
            break;
        enum pdf_annot_type type = PDF_ANNOT_UNKNOWN;
        fz_rect rect{};
        const char* subtype = nullptr;
        const char* contents = nullptr;
        const char* author = nullptr;
        detail::guarded(ctx, [&] {
            type = pdf_annot_type(ctx, a);
            subtype = pdf_to_name(ctx, pdf_dict_get(ctx, pdf_annot_obj(ctx, a), PDF_NAME(Subtype)));
            rect = pdf_bound_annot(ctx, a);
            contents = pdf_annot_contents(ctx, a);
            // Read straight from the dictionary, because pdf_annot_author raises an error for
            // types that cannot have an author, and the types left out below have not been sorted
            // out yet.
            author = pdf_dict_get_text_string(ctx, pdf_annot_obj(ctx, a), PDF_NAME(T));
        });
        if (type == PDF_ANNOT_POPUP || type == PDF_ANNOT_LINK || type == PDF_ANNOT_WIDGET)
            continue;
        AnnotationInfo info;
        info.number = number;
        info.kind = kind_of(type);
        info.subtype = text_of(subtype);
        // pdf_bound_annot answers in the shown page's space, the same one that move_annotation
        // takes its offset in.
        info.rect = QRectF(QPointF(rect.x0, rect.y0), QPointF(rect.x1, rect.y1));
        info.contents = text_of(contents);
        info.author = text_of(author);
        found.push_back(info);
    }
    return found;
}

void delete_annotation(Document& doc, int index, int number) {
    fz_context* ctx = detail::context();
    const detail::AnnotatedPage page(doc, index);
    pdf_annot* annot = detail::annotation_at(page, index, number);
    pdf_page* p = page.get();
    detail::guarded(ctx, [&] { pdf_delete_annot(ctx, p, annot); });
}

void set_annotation_text(Document& doc, int index, int number, const QString& text) {
    fz_context* ctx = detail::context();
    const detail::AnnotatedPage page(doc, index);
    pdf_annot* annot = detail::annotation_at(page, index, number);
    // Kept in a variable so that the bytes behind `raw` live until MuPDF has taken the text.
    const QByteArray utf8 = text.toUtf8();
    const char* raw = utf8.constData();
    detail::guarded(ctx, [&] {
        pdf_set_annot_contents(ctx, annot, raw);
        // Without this, an annotation that draws its text, such as a free text, could go on
        // showing the old words.
        pdf_update_annot(ctx, annot);
    });
}

// pdf_update_annot is not called: readers fit the appearance stream into /Rect, so moving the
// rectangle moves the drawing with it.
void move_annotation(Document& doc, int index, int number, QPointF offset) {
    fz_context* ctx = detail::context();
    const detail::AnnotatedPage page(doc, index);
    pdf_annot* annot = detail::annotation_at(page, index, number);
    pdf_page* p = page.get();
    const fz_point shown = fz_make_point(float(offset.x()), float(offset.y()));
    detail::guarded(ctx, [&] {
        // The offset is a vector in the shown page; the page's own space may be turned and mirrored.
        fz_matrix ctm;
        pdf_page_transform(ctx, p, nullptr, &ctm);
        // Transformed as a vector, so the matrix's translation is left out and only turning,
        // scaling and mirroring apply. On an unrotated page, (10, 5), right and down as shown,
        // becomes (10, -5), as y grows upwards there.
        const fz_point user = fz_transform_vector(shown, fz_invert_matrix(ctm));
        shift_annotation(ctx, detail::pdf_of(doc), pdf_annot_obj(ctx, annot), user.x, user.y);
    });
}

} // namespace engine
