/*
 * Checks a requested annotation, copies it into the flat arrays and C strings that MuPDF takes,
 * and creates it on the page. Checks and conversion come first, so input refused here throws
 * before the page is opened. The C++ containers stay with the caller while a plain C function does
 * the MuPDF work, since an error there leaves by longjmp and would skip destructors. Redaction
 * marks are handed on at once to their own function. For the others the result is a place in the
 * page's annotation list.
 */
#include "engine/annotations.h"
#include "engine/detail/annotated_page.h"
#include "engine/error.h"
#include "engine/redaction.h"

#include <QByteArray>

namespace engine {

namespace {

// What one annotation needs, laid out as MuPDF's calls take it.
struct RawAnnotation {
    enum pdf_annot_type type = PDF_ANNOT_HIGHLIGHT;
    // Highlight, underline, strike-out: one quad for each line of text that has an area.
    std::vector<fz_quad> quads;
    std::vector<fz_point> points; // ink: every stroke's points, one after another; arrow: its ends
    std::vector<int> counts;      // ink: the points of each stroke
    // The box of a free text, square or circle; of a note, only the corner (x0, y0) is used when
    // it is created.
    fz_rect rect{};
    // Red, green and blue, each from 0 to 1.
    float color[3] = {0, 0, 0};
    float border = 0; // 0 keeps MuPDF's own width
    // Both strings are borrowed: their bytes must outlive the call to create(). Null or empty
    // leaves the entry unset.
    const char* text = nullptr;
    const char* author = nullptr;
};

// Other has no MuPDF type to create, so it leaves the switch and reaches the throw.
enum pdf_annot_type type_of(AnnotationKind kind) {
    switch (kind) {
    case AnnotationKind::Highlight:
        return PDF_ANNOT_HIGHLIGHT;
    case AnnotationKind::Underline:
        return PDF_ANNOT_UNDERLINE;
    case AnnotationKind::StrikeOut:
        return PDF_ANNOT_STRIKE_OUT;
    case AnnotationKind::Note:
        return PDF_ANNOT_TEXT;
    case AnnotationKind::FreeText:
        return PDF_ANNOT_FREE_TEXT;
    case AnnotationKind::Ink:
        return PDF_ANNOT_INK;
    case AnnotationKind::Square:
        return PDF_ANNOT_SQUARE;
    case AnnotationKind::Circle:
        return PDF_ANNOT_CIRCLE;
    case AnnotationKind::Arrow:
        return PDF_ANNOT_LINE;
    case AnnotationKind::Redact:
        return PDF_ANNOT_REDACT;
    case AnnotationKind::Other:
        break;
    }
    throw Error("questo tipo di annotazione non si può aggiungere");
}

// Used when the request has no valid colour. Strike-outs, ink, shapes and arrows share the red of
// the default case.
QColor usual_color(AnnotationKind kind) {
    switch (kind) {
    case AnnotationKind::Highlight:
    case AnnotationKind::Note:
        return QColor(255, 230, 0);
    case AnnotationKind::Underline:
        return QColor(0, 130, 0);
    case AnnotationKind::FreeText:
        return QColor(0, 0, 0);
    default:
        return QColor(220, 0, 0);
    }
}

// A box dragged up or to the left has a negative size, while MuPDF expects x0 <= x1 and y0 <= y1.
// A box at (100, 100) sized -40 by -20 becomes (60, 80) to (100, 100).
fz_rect raw_rect(const QRectF& r) {
    const QRectF n = r.normalized();
    return fz_make_rect(float(n.left()), float(n.top()), float(n.right()), float(n.bottom()));
}

// Written as "not greater than zero" so that a NaN size counts as empty too; `<= 0` would let it
// through.
bool empty_box(const QRectF& r) {
    return !(r.normalized().width() > 0) || !(r.normalized().height() > 0);
}

// A sticky note's icon, in points.
constexpr float NOTE_ICON = 20;

// Plain C under the caller's fz_try. Creates the annotation, gives it its geometry, colour, text and
// author and lets MuPDF write its appearance; one that fails part-way is taken off the page again.
void create(fz_context* ctx, pdf_page* page, const RawAnnotation& a) {
    pdf_annot* annot = nullptr;
    // annot is set inside fz_try and read after a possible longjmp; without fz_var the compiler
    // could keep it in a register and the clean-up would see the old null.
    fz_var(annot);
    fz_try(ctx) {
        annot = pdf_create_annot(ctx, page, a.type);
        switch (a.type) {
        case PDF_ANNOT_HIGHLIGHT:
        case PDF_ANNOT_UNDERLINE:
        case PDF_ANNOT_STRIKE_OUT:
            pdf_set_annot_quad_points(ctx, annot, int(a.quads.size()), a.quads.data());
            break;
        case PDF_ANNOT_INK:
            pdf_set_annot_ink_list(ctx, annot, int(a.counts.size()), a.counts.data(), a.points.data());
            break;
        case PDF_ANNOT_LINE:
            pdf_set_annot_line(ctx, annot, a.points[0], a.points[1]);
            // The head is on the second point, so the arrow points from p1 to p2.
            pdf_set_annot_line_ending_styles(ctx, annot, PDF_ANNOT_LE_NONE, PDF_ANNOT_LE_OPEN_ARROW);
            break;
        case PDF_ANNOT_TEXT: {
            // Readers draw a note's icon upright with its rectangle's upper-left corner, in the
            // page's own space, where it is: that corner goes where the user clicked, whatever the
            // page's rotation.
            fz_matrix ctm;
            pdf_page_transform(ctx, page, nullptr, &ctm);
            const fz_point at =
                fz_transform_point(fz_make_point(a.rect.x0, a.rect.y0), fz_invert_matrix(ctm));
            // In the page's own space y grows upwards, so the icon lies below its corner. On an
            // unrotated page 800 high, a click at (100, 50) is (100, 750) there; the box is (100,
            // 730) to (120, 750), shown again as (100, 50) to (120, 70).
            const fz_rect own = fz_make_rect(at.x, at.y - NOTE_ICON, at.x + NOTE_ICON, at.y);
            pdf_set_annot_rect(ctx, annot, fz_transform_rect(own, ctm));
            break;
        }
        default:
            pdf_set_annot_rect(ctx, annot, a.rect);
            break;
        }
        if (a.type == PDF_ANNOT_FREE_TEXT)
            pdf_set_annot_default_appearance(ctx, annot, "Helv", 12, 3, a.color); // the text's colour
        else
            pdf_set_annot_color(ctx, annot, 3, a.color);
        if (a.border > 0)
            pdf_set_annot_border(ctx, annot, a.border);
        if (a.text && *a.text)
            pdf_set_annot_contents(ctx, annot, a.text);
        if (a.author && *a.author)
            pdf_set_annot_author(ctx, annot, a.author);
        // Comes after all the setters, because the appearance is written from the values they
        // stored.
        pdf_update_annot(ctx, annot);
        // MuPDF leaves a note's pop-up window without its page, which readers need to open it.
        pdf_obj* popup = pdf_dict_get(ctx, pdf_annot_obj(ctx, annot), PDF_NAME(Popup));
        if (pdf_is_dict(ctx, popup) && !pdf_dict_get(ctx, popup, PDF_NAME(P)))
            pdf_dict_put(ctx, popup, PDF_NAME(P), page->obj);
    }
    fz_always(ctx) {
        // Drops only the reference pdf_create_annot gave; the page holds its own, so the pointer
        // is still good for the deletion in fz_catch, which runs after this block.
        pdf_drop_annot(ctx, annot);
    }
    fz_catch(ctx) {
        if (annot) {
            fz_try(ctx) {
                pdf_delete_annot(ctx, page, annot);
            }
            fz_catch(ctx) {
                // the failure already caught is the one to report
            }
        }
        fz_rethrow(ctx);
    }
}

} // namespace

int add_annotation(Document& doc, const NewAnnotation& annotation) {
    // A request without lines becomes a single mark over its rectangle.
    if (annotation.kind == AnnotationKind::Redact)
        return add_redaction_mark(doc, annotation.page,
                                  annotation.lines.empty() ? std::vector<QRectF>{annotation.rect}
                                                           : annotation.lines);
    RawAnnotation raw;
    // Throws for Other, and Redact has already returned, so the last two cases of the switch below
    // are there only to complete it.
    raw.type = type_of(annotation.kind);
    switch (annotation.kind) {
    case AnnotationKind::Highlight:
    case AnnotationKind::Underline:
    case AnnotationKind::StrikeOut:
        // Lines without an area are left out, and it is an error only when none remains: three
        // lines, one of zero width, give two quads.
        for (const QRectF& line : annotation.lines)
            if (!empty_box(line))
                raw.quads.push_back(fz_quad_from_rect(raw_rect(line)));
        if (raw.quads.empty())
            throw Error("nessun testo da segnare: il riquadro è vuoto");
        break;
    case AnnotationKind::Note: {
        const float x = float(annotation.at.x()), y = float(annotation.at.y());
        raw.rect = fz_make_rect(x, y, x + NOTE_ICON, y + NOTE_ICON);
        break;
    }
    case AnnotationKind::FreeText:
    case AnnotationKind::Square:
    case AnnotationKind::Circle:
        if (empty_box(annotation.rect))
            throw Error("il riquadro dell'annotazione è vuoto");
        raw.rect = raw_rect(annotation.rect);
        raw.border = annotation.kind == AnnotationKind::FreeText ? 0 : 2;
        break;
    case AnnotationKind::Ink:
        for (const auto& stroke : annotation.strokes) {
            // An empty stroke adds neither a count nor points, which keeps both arrays in step.
            // Strokes of 3, 0 and 2 points give counts {3, 2} and five points, which MuPDF splits
            // by those counts.
            if (stroke.empty())
                continue;
            raw.counts.push_back(int(stroke.size()));
            for (const QPointF& p : stroke)
                raw.points.push_back(fz_make_point(float(p.x()), float(p.y())));
        }
        if (raw.counts.empty())
            throw Error("il disegno non ha nessun tratto");
        raw.border = 2;
        break;
    case AnnotationKind::Arrow:
        // With equal ends the arrow would have no direction for its head.
        if (annotation.line.p1() == annotation.line.p2())
            throw Error("la freccia ha lunghezza zero");
        raw.points = {fz_make_point(float(annotation.line.x1()), float(annotation.line.y1())),
                      fz_make_point(float(annotation.line.x2()), float(annotation.line.y2()))};
        raw.border = 2;
        break;
    case AnnotationKind::Redact:
    case AnnotationKind::Other:
        break;
    }
    const QColor color = annotation.color.isValid() ? annotation.color : usual_color(annotation.kind);
    raw.color[0] = float(color.redF());
    raw.color[1] = float(color.greenF());
    raw.color[2] = float(color.blueF());
    // Named variables, because raw keeps pointers into them: a temporary's bytes would be gone
    // before create() reads them.
    const QByteArray text = annotation.text.toUtf8();
    const QByteArray author = annotation.author.toUtf8();
    raw.text = text.constData();
    raw.author = author.constData();

    fz_context* ctx = detail::context();
    const detail::AnnotatedPage page(doc, annotation.page);
    pdf_page* p = page.get();
    // Starts at -1 so that it ends as the zero-based index of the last annotation, where MuPDF
    // appends a new one: the third on a page gives 2.
    int number = -1;
    detail::guarded(ctx, [&] {
        create(ctx, p, raw);
        for (pdf_annot* a = pdf_first_annot(ctx, p); a; a = pdf_next_annot(ctx, a))
            ++number;
    });
    return number;
}

} // namespace engine
