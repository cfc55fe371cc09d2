#include "engine/redaction.h"

#include "engine/detail/annotated_page.h"
#include "engine/detail/covered_pixels.h"
#include "engine/detail/document_access.h"
#include "engine/error.h"
#include "engine/page_lookup.h"

#include <QString>

#include <unordered_set>
#include <vector>

namespace engine {

using detail::guarded;

namespace {

// The frame a mark shows until it is applied.
constexpr float MARK_RED[3] = {0.86f, 0, 0};

bool has_room(const QRectF& r) {
    const QRectF n = r.normalized();
    return n.width() > 0 && n.height() > 0;
}

// True when the page object's annotations hold a mark, read without loading the page, so that a
// long document's pages without marks cost a look at their dictionaries only.
bool holds_marks(fz_context* ctx, pdf_obj* page) {
    bool found = false;
    guarded(ctx, [&] {
        pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        const int n = pdf_array_len(ctx, annots);
        for (int i = 0; i < n && !found; ++i)
            found = pdf_dict_get(ctx, pdf_array_get(ctx, annots, i), PDF_NAME(Subtype)) == PDF_NAME(Redact);
    });
    return found;
}

int page_marks(fz_context* ctx, pdf_obj* page) {
    int count = 0;
    guarded(ctx, [&] {
        pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        const int n = pdf_array_len(ctx, annots);
        for (int i = 0; i < n; ++i)
            if (pdf_dict_get(ctx, pdf_array_get(ctx, annots, i), PDF_NAME(Subtype)) == PDF_NAME(Redact))
                ++count;
    });
    return count;
}

// Plain C under the caller's fz_try: the areas of the page's marks, as the page is shown (MuPDF's
// getters apply the page's transform), a box per quad or the mark's rectangle when it has none.
void collect_marks(fz_context* ctx, pdf_page* page, std::vector<fz_rect>& out) {
    for (pdf_annot* a = pdf_first_annot(ctx, page); a; a = pdf_next_annot(ctx, a)) {
        if (pdf_annot_type(ctx, a) != PDF_ANNOT_REDACT)
            continue;
        const int quads = pdf_annot_quad_point_count(ctx, a);
        if (quads == 0)
            out.push_back(pdf_annot_rect(ctx, a));
        for (int i = 0; i < quads; ++i)
            out.push_back(fz_rect_from_quad(pdf_annot_quad_point(ctx, a, i)));
    }
}

// Plain C under the caller's fz_try: the same areas in the page's own user space, where its content
// draws, read from the marks' own /QuadPoints and /Rect.
void collect_user_marks(fz_context* ctx, pdf_page* page, std::vector<fz_rect>& out) {
    for (pdf_annot* a = pdf_first_annot(ctx, page); a; a = pdf_next_annot(ctx, a)) {
        if (pdf_annot_type(ctx, a) != PDF_ANNOT_REDACT)
            continue;
        pdf_obj* obj = pdf_annot_obj(ctx, a);
        pdf_obj* quads = pdf_dict_get(ctx, obj, PDF_NAME(QuadPoints));
        const int n = pdf_array_len(ctx, quads) / 8;
        if (n == 0)
            out.push_back(pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect)));
        for (int i = 0; i < n; ++i) {
            fz_rect r = fz_empty_rect;
            for (int k = 0; k < 4; ++k)
                r = fz_include_point_in_rect(
                    r, fz_make_point(pdf_array_get_real(ctx, quads, i * 8 + k * 2),
                                     pdf_array_get_real(ctx, quads, i * 8 + k * 2 + 1)));
            out.push_back(r);
        }
    }
}

bool under_marks(const fz_rect& box, const std::vector<fz_rect>& marks) {
    for (const fz_rect& m : marks)
        if (!fz_is_empty_rect(fz_intersect_rect(box, m)))
            return true;
    return false;
}

bool centre_under_marks(const fz_quad& q, const std::vector<fz_rect>& marks) {
    const fz_rect r = fz_rect_from_quad(q);
    const fz_point c = fz_make_point((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    for (const fz_rect& m : marks)
        if (c.x > m.x0 && c.x < m.x1 && c.y > m.y0 && c.y < m.y1)
            return true;
    return false;
}

// Plain C under the caller's fz_try: removes the annotations and form widgets that lie under a
// mark (the marks themselves are gone by then), a widget's field with it.
void remove_covered_items(fz_context* ctx, pdf_document* doc, pdf_page* page,
                          const std::vector<fz_rect>& marks) {
    for (pdf_annot* a = pdf_first_annot(ctx, page); a;) {
        pdf_annot* next = pdf_next_annot(ctx, a);
        if (under_marks(pdf_bound_annot(ctx, a), marks))
            pdf_delete_annot(ctx, page, a);
        a = next;
    }
    pdf_obj* fields = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
    for (pdf_annot* w = pdf_first_widget(ctx, page); w;) {
        pdf_annot* next = pdf_next_widget(ctx, w);
        if (under_marks(pdf_bound_annot(ctx, w), marks)) {
            pdf_obj* obj = pdf_keep_obj(ctx, pdf_annot_obj(ctx, w));
            fz_try(ctx) {
                pdf_delete_annot(ctx, page, w);
                // The widget's value would stay readable in the form: it leaves the field tree,
                // and a parent left with no other widget leaves it too.
                pdf_obj* parent = pdf_dict_get(ctx, obj, PDF_NAME(Parent));
                pdf_obj* kids = pdf_dict_get(ctx, parent, PDF_NAME(Kids));
                const int at = pdf_array_find(ctx, kids, obj);
                if (at >= 0)
                    pdf_array_delete(ctx, kids, at);
                pdf_obj* gone = obj;
                if (pdf_is_dict(ctx, parent) && pdf_array_len(ctx, kids) == 0)
                    gone = parent;
                const int listed = pdf_array_find(ctx, fields, gone);
                if (listed >= 0)
                    pdf_array_delete(ctx, fields, listed);
                pdf_dict_del(ctx, obj, PDF_NAME(V));
                pdf_dict_del(ctx, obj, PDF_NAME(AP));
            }
            fz_always(ctx) {
                pdf_drop_obj(ctx, obj);
            }
            fz_catch(ctx) {
                fz_rethrow(ctx);
            }
        }
        w = next;
    }
}

// Plain C under the caller's fz_try: true when the page's content still shows a glyph whose
// centre lies under a mark, which a page MuPDF could not filter does.
bool text_left_under(fz_context* ctx, pdf_page* page, const std::vector<fz_rect>& marks) {
    // Kept across MuPDF's longjmp, as the other variables the block sets.
    bool left = false;
    fz_var(left);
    fz_stext_page* text = nullptr;
    fz_device* device = nullptr;
    fz_var(text);
    fz_var(device);
    fz_try(ctx) {
        text = fz_new_stext_page(ctx, pdf_bound_page(ctx, page));
        device = fz_new_stext_device(ctx, text, nullptr);
        pdf_run_page_contents(ctx, page, device, fz_identity, nullptr);
        fz_close_device(ctx, device);
        for (fz_stext_block* b = text->first_block; b && !left; b = b->next) {
            if (b->type != FZ_STEXT_BLOCK_TEXT)
                continue;
            for (fz_stext_line* l = b->u.t.first_line; l && !left; l = l->next)
                for (fz_stext_char* c = l->first_char; c && !left; c = c->next)
                    left = c->c != ' ' && centre_under_marks(c->quad, marks);
        }
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_stext_page(ctx, text);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return left;
}

// A device that only notes whether a tiling pattern fills an area under a mark: MuPDF's filter
// leaves a pattern's own content as it is, so whatever it draws there would stay in the file.
struct TileWatch {
    fz_device super;
    const std::vector<fz_rect>* marks;
    int covered;
};

int watch_tile(fz_context*, fz_device* dev, fz_rect area, fz_rect, float, float, fz_matrix, int) {
    auto* watch = reinterpret_cast<TileWatch*>(dev);
    watch->covered = watch->covered || under_marks(area, *watch->marks);
    return 1; // its content need not be run
}

// Plain C under the caller's fz_try: true when a tiling pattern fills part of a mark.
bool pattern_under(fz_context* ctx, pdf_page* page, const std::vector<fz_rect>& marks) {
    TileWatch* watch = fz_new_derived_device(ctx, TileWatch);
    watch->super.begin_tile = watch_tile;
    watch->marks = &marks;
    watch->covered = 0;
    bool covered = false;
    fz_try(ctx) {
        pdf_run_page_contents(ctx, page, &watch->super, fz_identity, nullptr);
        fz_close_device(ctx, &watch->super);
        covered = watch->covered != 0;
    }
    fz_always(ctx) {
        fz_drop_device(ctx, &watch->super);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return covered;
}

// Objects looked at before what_page_may_draw gives up and the page's content is run.
constexpr int DRAWN_LOOK = 4096;

// What a page's content may draw that costs a run or a filtering of it to deal with.
struct MayDraw {
    bool tiling = false;   // a tiling pattern: the content is run to see whether one is under a mark
    bool pictures = false; // a picture: the content is filtered to blacken its covered pixels
};

bool pdf_space(unsigned char c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '(' || c == ')' ||
           c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' || c == '%';
}

// True when the decoded stream holds the word BI standing alone, as an inline picture begins (a
// string holding it counts too), or when it cannot be read, which the filters find out.
bool may_hold_inline_picture(fz_context* ctx, pdf_obj* stream) {
    bool found = false;
    fz_buffer* buffer = nullptr;
    try {
        guarded(ctx, [&] {
            fz_try(ctx) {
                buffer = pdf_load_stream(ctx, stream);
                unsigned char* data = nullptr;
                const size_t size = fz_buffer_storage(ctx, buffer, &data);
                for (size_t i = 0; i + 1 < size && !found; ++i)
                    found = data[i] == 'B' && data[i + 1] == 'I' && (i == 0 || pdf_space(data[i - 1])) &&
                            (i + 2 == size || pdf_space(data[i + 2]));
            }
            fz_always(ctx) {
                fz_drop_buffer(ctx, buffer);
            }
            fz_catch(ctx) {
                fz_rethrow(ctx);
            }
        });
    } catch (const Error&) {
        return true;
    }
    return found;
}

// What the page's content may draw, read from its resources without running it: a tiling pattern
// or a picture reachable from them (through forms, Type 3 fonts, soft masks or patterns, since its
// content can name no other), or an inline picture in its content or in a form's or glyph's.
// Resources of more than DRAWN_LOOK objects may draw anything. Throws engine::Error.
MayDraw what_page_may_draw(fz_context* ctx, pdf_page* page) {
    MayDraw may;
    // Each object with whether it is a stream of content (a form or a Type 3 glyph).
    std::vector<std::pair<pdf_obj*, bool>> pending;
    std::vector<pdf_obj*> contents;
    std::unordered_set<int> seen;
    pdf_obj* resources = nullptr;
    pdf_obj* drawn = nullptr;
    int parts = 0;
    bool alone = false;
    guarded(ctx, [&] {
        resources = pdf_page_resources(ctx, page);
        drawn = pdf_page_contents(ctx, page);
        alone = pdf_is_stream(ctx, drawn);
        parts = pdf_is_array(ctx, drawn) ? pdf_array_len(ctx, drawn) : 0;
    });
    pending.emplace_back(resources, false);
    if (alone)
        contents.push_back(drawn);
    for (int i = 0; i < parts; ++i) {
        pdf_obj* part = nullptr;
        guarded(ctx, [&] { part = pdf_array_get(ctx, drawn, i); });
        contents.push_back(part);
    }
    for (pdf_obj* part : contents)
        may.pictures = may.pictures || may_hold_inline_picture(ctx, part);
    for (int looked = 0; !pending.empty() && !(may.tiling && may.pictures); ++looked) {
        if (looked == DRAWN_LOOK)
            return {true, true};
        const auto [obj, content] = pending.back();
        pending.pop_back();
        int number = 0, count = 0;
        bool dict = false, glyphs = false, form = false;
        guarded(ctx, [&] {
            number = pdf_is_indirect(ctx, obj) ? pdf_to_num(ctx, obj) : 0;
            dict = pdf_is_dict(ctx, obj);
            count = dict ? pdf_dict_len(ctx, obj) : pdf_array_len(ctx, obj);
            pdf_obj* subtype = dict ? pdf_dict_get(ctx, obj, PDF_NAME(Subtype)) : nullptr;
            may.tiling = may.tiling || (dict && pdf_dict_get_int(ctx, obj, PDF_NAME(PatternType)) == 1);
            may.pictures = may.pictures || subtype == PDF_NAME(Image);
            form = subtype == PDF_NAME(Form) && pdf_is_stream(ctx, obj);
        });
        // Met again, an object is looked at again only when it is met as content the first time.
        if (number > 0 && !seen.insert(number * 2 + (content ? 1 : 0)).second)
            continue;
        if ((content || form) && !may.pictures)
            may.pictures = may_hold_inline_picture(ctx, obj);
        for (int i = 0; i < count; ++i) {
            pdf_obj* value = nullptr;
            bool container = false;
            guarded(ctx, [&] {
                value = dict ? pdf_dict_get_val(ctx, obj, i) : pdf_array_get(ctx, obj, i);
                container = pdf_is_dict(ctx, value) || pdf_is_array(ctx, value);
                glyphs = dict && pdf_dict_get_key(ctx, obj, i) == PDF_NAME(CharProcs);
            });
            if (!container)
                continue;
            if (glyphs) {
                // The glyphs' streams are content: each is looked at as a form is.
                int n = 0;
                guarded(ctx, [&] { n = pdf_dict_len(ctx, value); });
                for (int g = 0; g < n; ++g) {
                    pdf_obj* glyph = nullptr;
                    guarded(ctx, [&] { glyph = pdf_dict_get_val(ctx, value, g); });
                    pending.emplace_back(glyph, true);
                }
            } else {
                pending.emplace_back(value, false);
            }
        }
    }
    return may;
}

// Plain C under the caller's fz_try: the page's content, when it is one stream, becomes an array
// holding it, so that the filters write the page's new content into a stream of its own. MuPDF
// rewrites a lone stream in place, and a stream other pages draw too (a writer that folds
// identical objects shares one among every page alike) would take this page's removals and black
// boxes onto theirs, and grow by a box for each of them.
void own_contents(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
    pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
    if (!pdf_is_stream(ctx, contents))
        return; // an array or none: the filter writes a new stream already
    pdf_obj* alone = pdf_new_array(ctx, doc, 1);
    fz_try(ctx) {
        pdf_array_push(ctx, alone, contents);
        pdf_dict_put(ctx, page, PDF_NAME(Contents), alone);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, alone);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

std::string page_refused(int index, const QString& why) {
    return QString("la pagina %1 non si può oscurare: %2").arg(index + 1).arg(why).toStdString();
}

} // namespace

int add_redaction_mark(Document& doc, int index, const std::vector<QRectF>& areas) {
    std::vector<fz_quad> quads;
    fz_rect all = fz_empty_rect;
    for (const QRectF& area : areas) {
        if (!has_room(area))
            continue;
        const QRectF n = area.normalized();
        const fz_rect r = fz_make_rect(float(n.left()), float(n.top()), float(n.right()), float(n.bottom()));
        quads.push_back(fz_quad_from_rect(r));
        all = fz_union_rect(all, r);
    }
    if (quads.empty())
        throw Error("l'area da oscurare è vuota");

    fz_context* ctx = detail::context();
    const detail::AnnotatedPage page(doc, index);
    pdf_page* p = page.get();
    int number = -1;
    guarded(ctx, [&] {
        pdf_annot* annot = pdf_create_annot(ctx, p, PDF_ANNOT_REDACT);
        fz_try(ctx) {
            pdf_set_annot_rect(ctx, annot, all);
            pdf_set_annot_quad_points(ctx, annot, int(quads.size()), quads.data());
            pdf_set_annot_color(ctx, annot, 3, MARK_RED);
            pdf_update_annot(ctx, annot);
        }
        fz_always(ctx) {
            pdf_drop_annot(ctx, annot);
        }
        fz_catch(ctx) {
            fz_rethrow(ctx);
        }
        for (pdf_annot* a = pdf_first_annot(ctx, p); a; a = pdf_next_annot(ctx, a))
            ++number;
    });
    return number;
}

int redaction_mark_count(const Document& doc) {
    fz_context* ctx = detail::context();
    const detail::KeptObjects& pages = detail::kept_pages(doc);
    int count = 0;
    for (size_t i = 0; i < pages.size(); ++i)
        count += page_marks(ctx, pages[i]);
    return count;
}

int apply_redactions(Document& doc, const WorkProgress& progress) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    const int total = doc.page_count();
    int redacted = 0;
    // Each page found by its number: a walk of a long flat tree for every page is quadratic.
    const PagesByNumber numbered(doc);
    for (int i = 0; i < total; ++i) {
        progress.step(i + 1, total);
        if (!holds_marks(ctx, detail::kept_pages(doc)[size_t(i)]))
            continue;
        const detail::AnnotatedPage page(doc, i);
        pdf_page* p = page.get();
        std::vector<fz_rect> marks, user_marks;
        bool left = false, patterned = false;
        MayDraw may;
        try {
            may = what_page_may_draw(ctx, p);
            guarded(ctx, [&] {
                collect_marks(ctx, p, marks);
                collect_user_marks(ctx, p, user_marks);
                patterned = may.tiling && pattern_under(ctx, p, marks);
            });
        } catch (const Error& e) {
            throw Error(page_refused(i, QString::fromStdString(e.what())));
        }
        if (patterned)
            throw Error(page_refused(
                i, "sotto l'area c'è un motivo a piastrelle, il cui contenuto non si può filtrare"));
        try {
            guarded(ctx, [&] {
                own_contents(ctx, pdf, p->obj);
                // MuPDF's own pixel redaction paints them white; ours makes them black.
                if (may.pictures)
                    detail::blacken_covered_pixels(ctx, pdf, p, user_marks);
                pdf_redact_options options{};
                options.black_boxes = 1;
                options.image_method = PDF_REDACT_IMAGE_NONE;
                pdf_redact_page(ctx, pdf, p, &options);
                remove_covered_items(ctx, pdf, p, marks);
                left = text_left_under(ctx, p, marks);
            });
        } catch (const Error& e) {
            throw Error(page_refused(i, QString::fromStdString(e.what())));
        }
        if (left)
            throw Error(page_refused(
                i, "il suo contenuto non si lascia filtrare e il testo sotto l'area resterebbe"));
        ++redacted;
    }
    return redacted;
}

void remove_metadata(Document& doc) {
    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    // The catalog's entry first: a change of the trailer goes after its objects'.
    guarded(ctx, [&] {
        pdf_obj* trailer = pdf_trailer(ctx, pdf);
        pdf_dict_del(ctx, pdf_dict_get(ctx, trailer, PDF_NAME(Root)), PDF_NAME(Metadata));
        pdf_dict_del(ctx, trailer, PDF_NAME(Info));
    });
}

} // namespace engine
