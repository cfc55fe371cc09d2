#include "engine/text_hits.h"

#include "engine/detail/context.h"
#include "engine/detail/image_bombs.h"
#include "engine/detail/page_tree.h"
#include "engine/detail/readable_run.h"
#include "engine/detail/unlock.h"
#include "engine/error.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <QFile>

#include <algorithm>
#include <string>

namespace engine {

using detail::guarded;

namespace {

// A page holding more places than this is searched again with room for four times as many, up to
// the last bound; beyond it the first places found are all there are.
constexpr int FIRST_ROOM = 256;
constexpr int MOST_ROOM = 1 << 16;

QRectF box_of(const fz_quad& q, const fz_rect& page) {
    const fz_rect r = fz_rect_from_quad(q);
    return QRectF(r.x0 - page.x0, r.y0 - page.y0, r.x1 - r.x0, r.y1 - r.y0);
}

// A letter as the search compares it: without its accents and in lower case ("È" and "è" are
// "e"), by its canonical decomposition and Unicode's case folding. MuPDF's own search folds only
// the ASCII letters' case, so the page's text and the needle are both folded first; a character
// that does not fold to a single one is left as it is.
char32_t folded(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
    const QList<uint> points = decomposed.toUcs4();
    char32_t base = c;
    if (!points.isEmpty()) {
        bool marks_only = true;
        for (qsizetype i = 1; i < points.size(); ++i)
            marks_only = marks_only && QChar::isMark(points[i]);
        if (marks_only)
            base = points.front();
    }
    return QChar::toCaseFolded(base);
}

QByteArray folded_utf8(const QString& text) {
    QList<uint> points = text.toUcs4();
    for (uint& p : points)
        p = folded(p);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size()).toUtf8();
}

void fold_page_text(fz_stext_page* page) {
    for (fz_stext_block* block = page->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next)
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next)
                if (ch->c > 0)
                    ch->c = int(folded(char32_t(ch->c)));
    }
}

} // namespace

struct TextHitSession::State {
    fz_context* ctx = nullptr;
    pdf_document* doc = nullptr;
    int pages = 0;
    // The pages in order, and MuPDF's table of their numbers made from them: a search reads every
    // page, and without the table each page would be looked up from the root of the tree.
    detail::KeptObjects kept;
    bool numbered = false;
    bool rewritten = false; // the page tree in memory is not the file's
    // MuPDF reads the abort flag while it interprets a page; cancel() sets it from another thread.
    fz_cookie cookie{};

    ~State() {
        if (!ctx)
            return;
        forget_document();
        detail::drop_context(ctx);
    }
    void forget_document() {
        kept = detail::KeptObjects();
        if (doc && numbered)
            detail::forget_page_numbers(ctx, doc);
        numbered = false;
        pdf_drop_document(ctx, doc);
        doc = nullptr;
        pages = 0;
    }
};

TextHitSession::TextHitSession() : state_(std::make_unique<State>()) {
    // A context of the session's own, as the page view's drawing has (engine/render_session.h).
    state_->ctx = detail::new_context();
    if (!state_->ctx)
        throw Error("impossibile preparare la ricerca nel testo (memoria insufficiente)");
}

TextHitSession::~TextHitSession() = default;

void TextHitSession::open(const QString& path, const Secret& password) {
    open(path, password, {});
}

void TextHitSession::open(const QString& path, const Secret& password, const std::vector<int>& numbers) {
    fz_context* ctx = state_->ctx;
    const QByteArray name = QFile::encodeName(path);
    pdf_document* doc = nullptr;
    guarded(ctx, [&] { doc = pdf_open_document(ctx, name.constData()); });
    state_->forget_document();
    state_->doc = doc;

    detail::unlock_or_throw(ctx, doc, password);
    state_->rewritten = false;
    if (numbers.empty()) {
        // Pages numbered as the page view numbers them, even in a file whose tree lies about them.
        state_->kept = detail::normalize_page_tree(ctx, doc, &state_->rewritten);
    } else {
        state_->kept = detail::pages_by_number(ctx, doc, numbers);
    }
    state_->pages = int(state_->kept.size());
    detail::number_pages_from(ctx, doc, state_->kept);
    state_->numbered = doc->fwd_page_map != nullptr;
}

int TextHitSession::page_count() const {
    return state_->pages;
}

std::vector<int> TextHitSession::page_numbers() const {
    return state_->rewritten ? std::vector<int>{} : detail::numbers_of(state_->ctx, state_->kept);
}

void TextHitSession::cancel() {
    cancelled_.store(true);
    state_->cookie.abort = 1;
}

std::vector<TextHit> TextHitSession::hits(int index, const QString& needle) {
    if (!state_->doc)
        throw Error("nessun documento aperto per la ricerca");
    const QByteArray text = folded_utf8(needle);
    // Nothing typed, or a text that C would read as empty, has no place on a page.
    if (text.isEmpty() || text.front() == '\0' || cancelled())
        return {};
    fz_context* ctx = state_->ctx;
    pdf_document* doc = state_->doc;
    fz_cookie* cookie = &state_->cookie;

    if (index < 0 || index >= state_->pages)
        throw Error("pagina " + std::to_string(index + 1) + " inesistente");
    fz_page* page = nullptr;
    if (state_->numbered) {
        pdf_obj* listed = state_->kept[size_t(index)];
        guarded(ctx, [&] { page = detail::load_numbered_page(ctx, doc, listed, index); });
    } else {
        guarded(ctx, [&] { page = fz_load_page(ctx, &doc->super, index); });
    }
    try {
        detail::refuse_picture_bombs(ctx, page);
    } catch (...) {
        fz_drop_page(ctx, page);
        throw;
    }
    // The page's text as MuPDF's own page search reads it (default options, no transform), but
    // read under the cookie so that a cancelled search stops part-way through a long page.
    fz_rect bounds{};
    fz_stext_page* stext = nullptr;
    fz_device* device = nullptr;
    bool failed = false;
    fz_var(stext);
    fz_var(device);
    fz_try(ctx) {
        bounds = fz_bound_page(ctx, page);
        stext = fz_new_stext_page(ctx, bounds);
        device = fz_new_stext_device(ctx, stext, nullptr);
        detail::run_readable_page(ctx, page, device, fz_identity, cookie);
        fz_close_device(ctx, device);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        failed = true;
    }
    if (failed) {
        fz_drop_stext_page(ctx, stext);
        if (cancelled())
            return {};
        detail::throw_caught(ctx);
    }
    if (cancelled()) {
        fz_drop_stext_page(ctx, stext);
        return {};
    }

    fold_page_text(stext);

    // The buffers live outside the guarded block, which may not own anything with a destructor.
    std::vector<fz_quad> quads;
    std::vector<int> marks;
    int found = 0;
    try {
        for (int room = FIRST_ROOM;; room *= 4) {
            quads.assign(size_t(room), fz_quad{});
            marks.assign(size_t(room), 0);
            fz_quad* quad_out = quads.data();
            int* mark_out = marks.data();
            guarded(ctx, [&] {
                found = fz_search_stext_page(ctx, stext, text.constData(), mark_out, quad_out, room);
            });
            if (found < room || room >= MOST_ROOM)
                break;
        }
    } catch (...) {
        fz_drop_stext_page(ctx, stext);
        throw;
    }
    fz_drop_stext_page(ctx, stext);

    // A place that runs over several lines has a box per line; the first of them is marked.
    std::vector<TextHit> hits;
    for (int i = 0; i < found; ++i) {
        if (marks[size_t(i)] || hits.empty())
            hits.push_back(TextHit{});
        hits.back().boxes.append(box_of(quads[size_t(i)], bounds));
    }
    return hits;
}

} // namespace engine
