#include "engine/detail/sheet_placement.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace engine::detail {

namespace {

constexpr int NO_ZOOM = 8;
constexpr int NO_ROTATE = 16;

// Each pair of numbers of `points` taken as a point and moved; an odd number left at the end stays.
void move_points(fz_context* ctx, pdf_obj* points, fz_matrix m) {
    const int n = pdf_array_len(ctx, points);
    for (int i = 0; i + 1 < n; i += 2) {
        const fz_point p = fz_transform_point_xy(pdf_array_get_real(ctx, points, i),
                                                 pdf_array_get_real(ctx, points, i + 1), m);
        pdf_array_put_drop(ctx, points, i, pdf_new_real(ctx, p.x));
        pdf_array_put_drop(ctx, points, i + 1, pdf_new_real(ctx, p.y));
    }
}

// `m` without its move and its scale: the turn alone.
fz_matrix turn_of(fz_matrix m, float scale) {
    return fz_make_matrix(m.a / scale, m.b / scale, m.c / scale, m.d / scale, 0, 0);
}

bool turns(fz_matrix m) {
    return m.b != 0 || m.c != 0 || m.a < 0 || m.d < 0;
}

// A new stream of the document holding `stream`'s bytes as they are, under a copy of its
// dictionary whose /Matrix is turned by `turn` after its own.
pdf_obj* turned_copy(fz_context* ctx, pdf_document* doc, pdf_obj* stream, fz_matrix turn) {
    pdf_obj* dict = nullptr;
    fz_buffer* bytes = nullptr;
    pdf_obj* copy = nullptr;
    fz_var(dict);
    fz_var(bytes);
    fz_var(copy);
    fz_try(ctx) {
        dict = pdf_copy_dict(ctx, stream);
        pdf_dict_put_matrix(ctx, dict, PDF_NAME(Matrix),
                            fz_concat(pdf_dict_get_matrix(ctx, stream, PDF_NAME(Matrix)), turn));
        bytes = pdf_load_raw_stream(ctx, stream);
        copy = pdf_add_stream(ctx, doc, bytes, dict, 1);
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, bytes);
        pdf_drop_obj(ctx, dict);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return copy;
}

// `holder`'s entry `key` (an appearance stream, or a dictionary of them by state) made the
// annotation's own and turned; a dictionary another annotation may share is copied first.
void turn_appearance(fz_context* ctx, pdf_document* doc, pdf_obj* holder, pdf_obj* key, fz_matrix turn,
                     int depth) {
    pdf_obj* value = pdf_dict_get(ctx, holder, key);
    if (pdf_is_stream(ctx, value)) {
        pdf_dict_put_drop(ctx, holder, key, turned_copy(ctx, doc, value, turn));
    } else if (pdf_is_dict(ctx, value) && depth == 0) {
        pdf_dict_put_drop(ctx, holder, key, pdf_copy_dict(ctx, value));
        pdf_obj* states = pdf_dict_get(ctx, holder, key);
        const int n = pdf_dict_len(ctx, states);
        for (int i = 0; i < n; ++i)
            turn_appearance(ctx, doc, states, pdf_dict_get_key(ctx, states, i), turn, depth + 1);
    }
}

// Fields nest a few levels in real forms; a deeper or looping chain of /Parent stops here.
constexpr int MAX_FIELD_LEVELS = 32;
// A default appearance longer than this is left as it is.
constexpr int MAX_APPEARANCE = 1024;

// The default appearance a reader would draw `annot`'s text with: its own, or for a widget its
// field's or the form's.
pdf_obj* default_appearance(fz_context* ctx, pdf_document* doc, pdf_obj* annot) {
    pdf_obj* da = pdf_dict_get(ctx, annot, PDF_NAME(DA));
    if (da || !pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Widget)))
        return da;
    pdf_obj* node = annot;
    for (int level = 0; level < MAX_FIELD_LEVELS && !da; ++level) {
        node = pdf_dict_get(ctx, node, PDF_NAME(Parent));
        if (!node)
            break;
        da = pdf_dict_get(ctx, node, PDF_NAME(DA));
    }
    return da ? da : pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/DA");
}

// Gives `annot` a default appearance of its own whose font size (the operand of its last Tf) is
// `scale` times the one it draws with, so a reader that draws its text anew fits it in the
// scaled /Rect. A size of 0 (fitted to the box) and an appearance without one stay as they are.
void scale_text_size(fz_context* ctx, pdf_document* doc, pdf_obj* annot, float scale) {
    if (std::fabs(scale - 1) < 1e-4f)
        return;
    pdf_obj* da = default_appearance(ctx, doc, annot);
    if (!pdf_is_string(ctx, da))
        return;
    const char* text = pdf_to_str_buf(ctx, da);
    const int length = int(pdf_to_str_len(ctx, da));
    if (length >= MAX_APPEARANCE)
        return;
    int tf = -1;
    for (int i = length - 2; i >= 0 && tf < 0; --i)
        if (text[i] == 'T' && text[i + 1] == 'f' &&
            (i + 2 == length || text[i + 2] == ' ' || text[i + 2] == '\n') && i > 0 &&
            (text[i - 1] == ' ' || text[i - 1] == '\n'))
            tf = i;
    if (tf < 0)
        return;
    int end = tf;
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\n'))
        --end;
    int start = end;
    while (start > 0 && (std::isdigit(static_cast<unsigned char>(text[start - 1])) ||
                         text[start - 1] == '.' || text[start - 1] == '-' || text[start - 1] == '+'))
        --start;
    if (start == end)
        return;
    // MuPDF's own reading and writing of numbers: the locale's decimal comma never enters, and
    // its %g writes no exponent, which PDF has no syntax for.
    char number[32];
    const int digits = std::min(end - start, int(sizeof number) - 1);
    std::memcpy(number, text + start, size_t(digits));
    number[digits] = 0;
    const float size = fz_strtof(number, nullptr);
    if (!(size > 0))
        return;
    char figure[32];
    const size_t figure_length = std::min(
        sizeof figure - 1, fz_snprintf(figure, sizeof figure, "%g", std::round(size * scale * 1000) / 1000));
    char scaled[MAX_APPEARANCE + 64];
    const size_t written = size_t(start) + figure_length + size_t(length - end);
    std::memcpy(scaled, text, size_t(start));
    std::memcpy(scaled + start, figure, figure_length);
    std::memcpy(scaled + start + figure_length, text + end, size_t(length - end));
    pdf_dict_put_string(ctx, annot, PDF_NAME(DA), scaled, written);
}

} // namespace

void place_annotation(fz_context* ctx, pdf_document* doc, pdf_obj* annot, fz_matrix to_sheet) {
    const float scale = std::sqrt(std::fabs(to_sheet.a * to_sheet.d - to_sheet.b * to_sheet.c));
    if (!(scale > 0))
        return;
    const int flags = pdf_dict_get_int(ctx, annot, PDF_NAME(F));
    const fz_rect rect = pdf_dict_get_rect(ctx, annot, PDF_NAME(Rect));
    fz_rect placed = fz_transform_rect(rect, to_sheet);
    if (flags & NO_ROTATE) {
        // Drawn upright from its upper left corner whatever the page's turn.
        const fz_point corner = fz_transform_point_xy(rect.x0, rect.y1, to_sheet);
        const float size = (flags & NO_ZOOM) ? 1 : scale;
        placed = fz_make_rect(corner.x, corner.y - (rect.y1 - rect.y0) * size,
                              corner.x + (rect.x1 - rect.x0) * size, corner.y);
    }
    pdf_dict_put_rect(ctx, annot, PDF_NAME(Rect), placed);

    // The insets of the drawing within /Rect: those of the inner box moved with it.
    pdf_obj* insets = pdf_dict_gets(ctx, annot, "RD");
    if (pdf_array_len(ctx, insets) == 4 && !(flags & NO_ROTATE)) {
        const fz_rect inner = fz_make_rect(
            rect.x0 + pdf_array_get_real(ctx, insets, 0), rect.y0 + pdf_array_get_real(ctx, insets, 3),
            rect.x1 - pdf_array_get_real(ctx, insets, 2), rect.y1 - pdf_array_get_real(ctx, insets, 1));
        if (!fz_is_empty_rect(inner)) {
            const fz_rect moved = fz_transform_rect(inner, to_sheet);
            pdf_dict_puts_drop(ctx, annot, "RD", pdf_new_array(ctx, doc, 4));
            pdf_obj* now = pdf_dict_gets(ctx, annot, "RD");
            pdf_array_push_real(ctx, now, moved.x0 - placed.x0);
            pdf_array_push_real(ctx, now, placed.y1 - moved.y1);
            pdf_array_push_real(ctx, now, placed.x1 - moved.x1);
            pdf_array_push_real(ctx, now, moved.y0 - placed.y0);
        }
    }

    move_points(ctx, pdf_dict_get(ctx, annot, PDF_NAME(QuadPoints)), to_sheet);
    move_points(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Vertices)), to_sheet);
    move_points(ctx, pdf_dict_get(ctx, annot, PDF_NAME(L)), to_sheet);
    move_points(ctx, pdf_dict_gets(ctx, annot, "CL"), to_sheet);
    pdf_obj* ink = pdf_dict_get(ctx, annot, PDF_NAME(InkList));
    const int strokes = pdf_array_len(ctx, ink);
    for (int i = 0; i < strokes; ++i)
        move_points(ctx, pdf_array_get(ctx, ink, i), to_sheet);

    // The line widths a reader drawing the annotation anew would take.
    pdf_obj* style = pdf_dict_get(ctx, annot, PDF_NAME(BS));
    if (pdf_is_number(ctx, pdf_dict_get(ctx, style, PDF_NAME(W))))
        pdf_dict_put_real(ctx, style, PDF_NAME(W), pdf_dict_get_real(ctx, style, PDF_NAME(W)) * scale);
    pdf_obj* border = pdf_dict_get(ctx, annot, PDF_NAME(Border));
    if (pdf_array_len(ctx, border) >= 3)
        pdf_array_put_drop(ctx, border, 2, pdf_new_real(ctx, pdf_array_get_real(ctx, border, 2) * scale));

    scale_text_size(ctx, doc, annot, scale);

    if (turns(to_sheet) && !(flags & NO_ROTATE)) {
        pdf_obj* appearance = pdf_dict_get(ctx, annot, PDF_NAME(AP));
        if (pdf_is_dict(ctx, appearance)) {
            pdf_dict_put_drop(ctx, annot, PDF_NAME(AP), pdf_copy_dict(ctx, appearance));
            appearance = pdf_dict_get(ctx, annot, PDF_NAME(AP));
            const fz_matrix turn = turn_of(to_sheet, scale);
            // A stream that cannot be read stays as it was: drawn unturned in its box, where
            // failing the whole sheet would lose every page.
            fz_try(ctx) {
                turn_appearance(ctx, doc, appearance, PDF_NAME(N), turn, 0);
                turn_appearance(ctx, doc, appearance, PDF_NAME(R), turn, 0);
                turn_appearance(ctx, doc, appearance, PDF_NAME(D), turn, 0);
            }
            fz_catch(ctx) {
                fz_warn(ctx, "appearance left unturned: %s", fz_caught_message(ctx));
            }
        }
    }
}

pdf_obj* sheet_destination(fz_context* ctx, pdf_document* doc, pdf_obj* dest, pdf_obj* sheet,
                           fz_matrix to_sheet, fz_rect shown) {
    fz_point at = fz_make_point(shown.x0, shown.y1);
    if (pdf_name_eq(ctx, pdf_array_get(ctx, dest, 1), PDF_NAME(XYZ))) {
        pdf_obj* left = pdf_array_get(ctx, dest, 2);
        pdf_obj* top = pdf_array_get(ctx, dest, 3);
        if (pdf_is_number(ctx, left) && pdf_is_number(ctx, top)) {
            at = fz_transform_point_xy(pdf_to_real(ctx, left), pdf_to_real(ctx, top), to_sheet);
            at.x = std::max(shown.x0, std::min(shown.x1, at.x));
            at.y = std::max(shown.y0, std::min(shown.y1, at.y));
        }
    }
    pdf_obj* placed = pdf_new_array(ctx, doc, 5);
    fz_var(at);
    fz_try(ctx) {
        pdf_array_push_drop(ctx, placed, pdf_new_indirect(ctx, doc, pdf_to_num(ctx, sheet), 0));
        pdf_array_push(ctx, placed, PDF_NAME(XYZ));
        pdf_array_push_real(ctx, placed, at.x);
        pdf_array_push_real(ctx, placed, at.y);
        pdf_array_push(ctx, placed, PDF_NULL);
    }
    fz_catch(ctx) {
        pdf_drop_obj(ctx, placed);
        fz_rethrow(ctx);
    }
    return placed;
}

} // namespace engine::detail
