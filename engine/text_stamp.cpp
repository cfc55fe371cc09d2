#include "engine/text_stamp.h"

#include "engine/detail/context.h"
#include "engine/detail/document_access.h"
#include "engine/detail/image_bombs.h"
#include "engine/detail/page_form.h"
#include "engine/error.h"
#include "engine/text_shaping.h"
#include "engine/work_budget.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace engine {

using detail::context;
using detail::guarded;

namespace {

struct DropFont {
    void operator()(fz_font* font) const noexcept { fz_drop_font(context(), font); }
};
using FontOwner = std::unique_ptr<fz_font, DropFont>;

// A face from its own bytes: MuPDF then embeds exactly this face, also when it came out of a
// collection (a .ttc as a whole is no font file a reader accepts).
FontOwner load_font(const QString& path, const QByteArray& bytes) {
    fz_context* ctx = context();
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    fz_font* font = nullptr;
    fz_buffer* buffer = nullptr;
    try {
        guarded(ctx, [&] {
            fz_var(buffer);
            fz_try(ctx) {
                buffer = fz_new_buffer_from_copied_data(ctx, data, size);
                font = fz_new_font_from_buffer(ctx, nullptr, buffer, 0, 0);
            }
            fz_always(ctx) {
                fz_drop_buffer(ctx, buffer);
            }
            fz_catch(ctx) {
                fz_rethrow(ctx);
            }
        });
    } catch (const Error& e) {
        throw Error(QString("impossibile leggere il font %1: %2").arg(path, e.what()).toStdString());
    }
    return FontOwner(font);
}

// Glyph numbers of `code_points` in `font`; 0 where the face has no glyph.
std::vector<int> glyphs_of(fz_font* font, const QList<uint>& code_points) {
    fz_context* ctx = context();
    std::vector<int> glyphs(size_t(code_points.size()), 0);
    int* out = glyphs.data();
    const uint* in = code_points.constData();
    const qsizetype n = code_points.size();
    guarded(ctx, [&] {
        for (qsizetype i = 0; i < n; ++i)
            out[i] = fz_encode_character(ctx, font, int(in[i]));
    });
    return glyphs;
}

// Plain C under the caller's fz_try. Moves what the page drew so far into a form of its own (a
// form's graphics state is restored after it whatever it leaves open), then draws that form and
// `stamp` as the page's new contents.
void wrap_and_stamp(fz_context* ctx, pdf_document* doc, pdf_obj* page, fz_rect fallback_box,
                    const char* stamp, size_t stamp_len, pdf_obj* font, pdf_obj* state) {
    fz_buffer* fresh = nullptr;
    pdf_obj* form = nullptr;
    pdf_obj* resources = nullptr;
    pdf_obj* contents = nullptr;
    fz_var(fresh);
    fz_var(form);
    fz_var(resources);
    fz_var(contents);
    fz_try(ctx) {
        fz_rect bbox = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)));
        if (fz_is_empty_rect(bbox))
            bbox = fallback_box;
        form = detail::page_form(ctx, doc, page, bbox);

        resources = pdf_new_dict(ctx, doc, 3);
        pdf_dict_puts(ctx, pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 1), "ZkPage", form);
        pdf_dict_puts(ctx, pdf_dict_put_dict(ctx, resources, PDF_NAME(ExtGState), 1), "ZkGS", state);
        pdf_dict_puts(ctx, pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 1), "ZkF", font);
        fresh = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(stamp), stamp_len);
        contents = pdf_add_stream(ctx, doc, fresh, nullptr, 0);
        pdf_dict_put(ctx, page, PDF_NAME(Resources), resources);
        pdf_dict_put(ctx, page, PDF_NAME(Contents), contents);
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, fresh);
        pdf_drop_obj(ctx, form);
        pdf_drop_obj(ctx, resources);
        pdf_drop_obj(ctx, contents);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

QByteArray number(double value) {
    return QByteArray::number(value, 'f', 4);
}

QByteArray hex_string(const std::vector<int>& codes, int digits) {
    QByteArray out = "<";
    for (int code : codes)
        out += QByteArray::number(code, 16).rightJustified(digits, '0');
    return out + ">";
}

// A ToUnicode map for the glyphs of one shaped text: each glyph that begins a cluster reads back
// as the cluster's characters (a ligature as all of them, a conjunct as its letters), so the text
// can be searched and copied as it was typed. MuPDF's own map, made from the whole face, knows
// nothing of shaping and cuts characters beyond the first plane (an emoji) to four hex digits.
QByteArray to_unicode_map(const std::vector<ShapedGlyph>& glyphs) {
    std::vector<std::pair<int, QString>> pairs;
    for (const ShapedGlyph& g : glyphs) {
        if (g.text.isEmpty())
            continue;
        if (std::none_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == g.glyph; }))
            pairs.emplace_back(g.glyph, g.text);
    }
    QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // At most a hundred entries to a block, as the CMap format asks.
    for (size_t first = 0; first < pairs.size(); first += 100) {
        const size_t last = std::min(pairs.size(), first + 100);
        map += QByteArray::number(qulonglong(last - first)) + " beginbfchar\n";
        for (size_t i = first; i < last; ++i) {
            QByteArray units;
            for (QChar unit : pairs[i].second)
                units += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0');
            map +=
                "<" + QByteArray::number(pairs[i].first, 16).rightJustified(4, '0') + "> <" + units + ">\n";
        }
        map += "endbfchar\n";
    }
    return map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// Operators that show `glyphs` at `size` points from the start of the current text line: each
// glyph is moved to its shaped place (advances, and the offsets that put marks on their letters)
// and shown by number.
QByteArray placed_glyphs(const std::vector<ShapedGlyph>& glyphs, double size) {
    QByteArray out;
    double pen_x = 0, pen_y = 0, at_x = 0, at_y = 0;
    for (const ShapedGlyph& g : glyphs) {
        const double x = (pen_x + g.x_offset) * size;
        const double y = (pen_y + g.y_offset) * size;
        if (x != at_x || y != at_y)
            out += number(x - at_x) + " " + number(y - at_y) + " Td ";
        at_x = x;
        at_y = y;
        out += "<" + QByteArray::number(g.glyph, 16).rightJustified(4, '0') + "> Tj ";
        pen_x += g.x_advance;
        pen_y += g.y_advance;
    }
    return out;
}

// Plain C under the caller's fz_try: a font dictionary of its own, sharing the embedded face of
// `shared` (which MuPDF may hand out again for other text), with `map` as its ToUnicode.
pdf_obj* font_with_map(fz_context* ctx, pdf_document* doc, pdf_obj* shared, const char* map, size_t map_len) {
    pdf_obj* copy = nullptr;
    fz_buffer* buffer = nullptr;
    pdf_obj* stream = nullptr;
    pdf_obj* font = nullptr;
    fz_var(copy);
    fz_var(buffer);
    fz_var(stream);
    fz_var(font);
    fz_try(ctx) {
        copy = pdf_copy_dict(ctx, shared);
        buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(map), map_len);
        stream = pdf_add_stream(ctx, doc, buffer, nullptr, 0);
        pdf_dict_put(ctx, copy, PDF_NAME(ToUnicode), stream);
        font = pdf_add_object(ctx, doc, copy);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, copy);
        fz_drop_buffer(ctx, buffer);
        pdf_drop_obj(ctx, stream);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return font;
}

QString described(char32_t c) {
    return QString("«%1» (U+%2)")
        .arg(QString::fromUcs4(&c, 1), QString::number(uint(c), 16).toUpper().rightJustified(4, '0'));
}

} // namespace

std::vector<char32_t> missing_characters(const QString& font_file, const QString& text, int font_index) {
    const QList<uint> code_points = text.toUcs4();
    std::vector<char32_t> missing;
    auto note = [&](char32_t c) {
        if (std::find(missing.begin(), missing.end(), c) == missing.end())
            missing.push_back(c);
    };
    if (font_file.isEmpty()) {
        for (uint c : code_points)
            if (fz_windows_1252_from_unicode(int(c)) < 0)
                note(c);
        return missing;
    }
    const FontOwner font = load_font(font_file, face_bytes(font_file, font_index));
    const std::vector<int> glyphs = glyphs_of(font.get(), code_points);
    for (qsizetype i = 0; i < code_points.size(); ++i)
        if (glyphs[size_t(i)] == 0)
            note(code_points[i]);
    return missing;
}

TextStamper::TextStamper(Document& doc, const TextLine& line) : doc_(doc) {
    fz_context* ctx = context();
    pdf_document* pdf = detail::pdf_of(doc);
    const std::vector<char32_t> missing = missing_characters(line.font_file, line.text, line.font_index);
    if (!missing.empty())
        throw Error(QString("il carattere %1 non è presente nel font %2")
                        .arg(described(missing.front()),
                             line.font_file.isEmpty() ? QString("standard") : line.font_file)
                        .toStdString());

    const QList<uint> code_points = line.text.toUcs4();
    pdf_obj* font = nullptr;
    if (line.font_file.isEmpty()) {
        std::vector<int> codes;
        for (uint c : code_points)
            codes.push_back(fz_windows_1252_from_unicode(int(c)));
        shown_ = hex_string(codes, 2) + " Tj";
        // Measured in MuPDF's own copy of the standard face, whose widths every reader uses.
        fz_font* standard = nullptr;
        guarded(ctx, [&] { standard = fz_new_base14_font(ctx, "Helvetica"); });
        const FontOwner measured(standard);
        const std::vector<int> standard_glyphs = glyphs_of(standard, code_points);
        double ems = 0;
        guarded(ctx, [&] {
            for (int glyph : standard_glyphs)
                ems += fz_advance_glyph(ctx, standard, glyph, 0);
        });
        width_ = ems * line.size;
        guarded(ctx, [&] {
            font = pdf_add_new_dict(ctx, pdf, 4);
            pdf_dict_put(ctx, font, PDF_NAME(Type), PDF_NAME(Font));
            pdf_dict_put(ctx, font, PDF_NAME(Subtype), PDF_NAME(Type1));
            pdf_dict_put_name(ctx, font, PDF_NAME(BaseFont), "Helvetica");
            pdf_dict_put(ctx, font, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
        });
    } else {
        // Identity-H: the strings hold glyph numbers, two bytes each, placed as HarfBuzz shaped
        // them, and the font carries a ToUnicode map so the text can still be searched and copied.
        const QByteArray bytes = face_bytes(line.font_file, line.font_index);
        const FontOwner face = load_font(line.font_file, bytes);
        const std::vector<ShapedGlyph> glyphs = shape_line(bytes, line.text);
        // Readers that honour it (poppler, Acrobat) take the line's text as typed from the marked
        // content, whatever order its glyphs are drawn in.
        QByteArray actual = "FEFF";
        for (QChar unit : line.text)
            actual += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0');
        shown_ = placed_glyphs(glyphs, line.size);
        for (const ShapedGlyph& g : glyphs)
            width_ += g.x_advance * line.size;
        const QByteArray map = to_unicode_map(glyphs);
        const char* map_data = map.constData();
        const size_t map_size = size_t(map.size());
        guarded(ctx, [&] {
            pdf_obj* shared = pdf_add_cid_font(ctx, pdf, face.get());
            fz_try(ctx) {
                font = font_with_map(ctx, pdf, shared, map_data, map_size);
            }
            fz_always(ctx) {
                pdf_drop_obj(ctx, shared);
            }
            fz_catch(ctx) {
                fz_rethrow(ctx);
            }
        });
    }
    font_.reset(font);

    pdf_obj* state = nullptr;
    const float opacity = float(std::clamp(line.opacity, 0.0, 1.0));
    guarded(ctx, [&] {
        state = pdf_add_new_dict(ctx, pdf, 2);
        pdf_dict_put(ctx, state, PDF_NAME(Type), PDF_NAME(ExtGState));
        pdf_dict_put_real(ctx, state, PDF_NAME(ca), opacity);
    });
    state_.reset(state);

    style_ = number(line.red) + " " + number(line.green) + " " + number(line.blue) + " rg /ZkF " +
             number(line.size) + " Tf ";
}

TextStamper::~TextStamper() = default;

void TextStamper::DropObject::operator()(pdf_obj* obj) const noexcept {
    pdf_drop_obj(context(), obj);
}

void TextStamper::stamp(int index, QPointF origin, double angle) {
    fz_context* ctx = context();
    pdf_document* pdf = detail::pdf_of(doc_);
    pdf_obj* page = detail::page_object(doc_, index);
    fz_rect box;
    fz_matrix ctm;
    pdf_obj* contents = nullptr;
    guarded(ctx, [&] {
        pdf_page_obj_transform(ctx, page, &box, &ctm);
        contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
    });
    // The page's streams are decoded below in one call each, which no budget reaches inside.
    if (const std::string bomb = detail::picture_bomb_in(ctx, contents); !bomb.empty())
        throw OverBudget(bomb);

    // Text space (x along the baseline, y up) to the page as shown (y down), turned
    // counter-clockwise as the reader sees it; then back to the page's own user space.
    const double radians = angle * std::numbers::pi / 180.0;
    const float c = float(std::cos(radians));
    const float s = float(std::sin(radians));
    const fz_matrix shown = {c, -s, -s, -c, float(origin.x()), float(origin.y())};
    const fz_matrix tm = fz_concat(shown, fz_invert_matrix(ctm));

    const QByteArray content = "q /ZkPage Do Q\nq /ZkGS gs BT " + style_ + number(tm.a) + " " + number(tm.b) +
                               " " + number(tm.c) + " " + number(tm.d) + " " + number(tm.e) + " " +
                               number(tm.f) + " Tm " + shown_ + " ET Q\n";
    const char* data = content.constData();
    const size_t size = size_t(content.size());
    pdf_obj* font = font_.get();
    pdf_obj* state = state_.get();
    guarded(ctx, [&] { wrap_and_stamp(ctx, pdf, page, box, data, size, font, state); });
}

} // namespace engine
