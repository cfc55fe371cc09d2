#include "engine/selectable_text.h"

#include "engine/detail/context.h"
#include "engine/detail/image_bombs.h"
#include "engine/detail/page_tree.h"
#include "engine/detail/readable_run.h"
#include "engine/detail/unlock.h"
#include "engine/detail/work_cookie.h"
#include "engine/document.h"
#include "engine/error.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <QFile>

#include <algorithm>
#include <map>
#include <string>

namespace engine {

using detail::guarded;

namespace {

// A page's selection is drawn with at most this many boxes; a page of more lines than this is
// hostile, and its first lines are enough to show what is selected.
constexpr int MOST_BOXES = 1 << 14;

// A page's text and where it lies. MuPDF 1.21 places a selection's ends within a line by comparing
// page coordinates as if the line ran rightwards or downwards, so on a page turned by 180 or 270
// degrees it drops the letters at the ends; the text is therefore read upright, as the page is
// before its turn, and `to_text` takes a place of the page as shown (its bounds) there.
struct PageText {
    fz_stext_page* stext = nullptr;
    fz_rect bounds{};
    fz_matrix to_text = fz_identity;
    fz_matrix to_shown = fz_identity;
};

} // namespace

struct SelectableText::State {
    fz_context* ctx = nullptr;
    pdf_document* doc = nullptr;
    detail::KeptObjects kept;
    bool paged = false;
    std::vector<int> numbers; // the pages as another copy read them; empty: the tree is read
    bool numbered = false;
    std::map<int, PageText> pages;

    ~State() {
        if (!ctx)
            return;
        for (auto& [index, text] : pages)
            fz_drop_stext_page(ctx, text.stext);
        pages.clear();
        kept = detail::KeptObjects();
        if (doc && numbered)
            detail::forget_page_numbers(ctx, doc);
        pdf_drop_document(ctx, doc);
        detail::drop_context(ctx);
    }

    // The pages as the page view numbers them, found once, on the first selection.
    void find_pages() {
        if (paged)
            return;
        paged = true;
        kept = numbers.empty() ? detail::normalize_page_tree(ctx, doc)
                               : detail::pages_by_number(ctx, doc, numbers);
        numbers = std::vector<int>();
        detail::number_pages_from(ctx, doc, kept);
        numbered = doc->fwd_page_map != nullptr;
    }

    const PageText& text_of(int index, const WorkBudget& budget) {
        if (const auto found = pages.find(index); found != pages.end())
            return found->second;
        find_pages();
        if (index < 0 || index >= int(kept.size()))
            throw Error("pagina " + std::to_string(index + 1) + " inesistente");
        fz_page* page = nullptr;
        pdf_obj* listed = kept[size_t(index)];
        guarded(ctx, [&] {
            page = numbered ? detail::load_numbered_page(ctx, doc, listed, index)
                            : fz_load_page(ctx, &doc->super, index);
        });
        PageText text;
        fz_device* device = nullptr;
        try {
            detail::refuse_picture_bombs(ctx, page);
            // Read under the budget's cookie, as every reading of a page's text is: a hostile
            // page stops in time instead of holding the window.
            detail::WorkCookie cookie(budget);
            cookie.run(ctx, [&] {
                text.bounds = fz_bound_page(ctx, page);
                // The page's own transform turns and crops it as it shows (as its links are
                // placed); its inverse, then y downwards, stands the page upright again.
                fz_rect mediabox;
                fz_matrix shown;
                pdf_page_transform(ctx, reinterpret_cast<pdf_page*>(page), &mediabox, &shown);
                const fz_matrix upright = fz_make_matrix(1, 0, 0, -1, -mediabox.x0, mediabox.y1);
                text.to_text = fz_concat(fz_invert_matrix(shown), upright);
                text.to_shown = fz_invert_matrix(text.to_text);
                text.stext = fz_new_stext_page(ctx, fz_transform_rect(text.bounds, text.to_text));
                device = fz_new_stext_device(ctx, text.stext, nullptr);
                detail::run_readable_page(ctx, page, device, text.to_text, cookie.get());
                fz_close_device(ctx, device);
            });
        } catch (...) {
            fz_drop_device(ctx, device);
            fz_drop_stext_page(ctx, text.stext);
            fz_drop_page(ctx, page);
            throw;
        }
        fz_drop_device(ctx, device);
        fz_drop_page(ctx, page);
        return pages.emplace(index, text).first->second;
    }
};

SelectableText::SelectableText(const QString& path, const Secret& password, std::vector<int> numbers)
    : state_(std::make_unique<State>()) {
    state_->numbers = std::move(numbers);
    // A context of its own: the view's drawing and link reading have theirs on other threads.
    state_->ctx = detail::new_context();
    if (!state_->ctx)
        throw Error("impossibile preparare la selezione del testo (memoria insufficiente)");
    fz_context* ctx = state_->ctx;
    const QByteArray name = QFile::encodeName(path);
    guarded(ctx, [&] { state_->doc = pdf_open_document(ctx, name.constData()); });
    detail::unlock_or_throw(ctx, state_->doc, password);
}

bool copy_allowed(const Document& doc) {
    fz_context* ctx = detail::context();
    int allowed = 1;
    guarded(ctx, [&] { allowed = pdf_has_permission(ctx, detail::pdf_of(doc), FZ_PERMISSION_COPY); });
    return allowed != 0;
}

SelectableText::~SelectableText() = default;

TextSelection SelectableText::select(int index, const QPointF& from, const QPointF& to,
                                     const WorkBudget& budget) {
    fz_context* ctx = state_->ctx;
    const PageText& page = state_->text_of(index, budget);
    const fz_point a = fz_transform_point(
        fz_make_point(float(from.x() + page.bounds.x0), float(from.y() + page.bounds.y0)), page.to_text);
    const fz_point b = fz_transform_point(
        fz_make_point(float(to.x() + page.bounds.x0), float(to.y() + page.bounds.y0)), page.to_text);
    std::vector<fz_quad> quads(MOST_BOXES);
    int count = 0;
    char* copied = nullptr;
    guarded(ctx, [&] {
        count = fz_highlight_selection(ctx, page.stext, a, b, quads.data(), MOST_BOXES);
        copied = fz_copy_selection(ctx, page.stext, a, b, 0);
    });
    TextSelection selection;
    selection.text = QString::fromUtf8(copied);
    fz_free(ctx, copied);
    for (int i = 0; i < count; ++i) {
        const fz_rect r = fz_rect_from_quad(fz_transform_quad(quads[size_t(i)], page.to_shown));
        selection.boxes.append(QRectF(QPointF(r.x0 - page.bounds.x0, r.y0 - page.bounds.y0),
                                      QPointF(r.x1 - page.bounds.x0, r.y1 - page.bounds.y0)));
    }
    return selection;
}

TextSelection SelectableText::select_all(int index, const WorkBudget& budget) {
    const PageText& page = state_->text_of(index, budget);
    // From the first character to the last in reading order. MuPDF counts a character in when the
    // selection starts before its middle and ends past it, so the points are the middle of the first
    // one's leading edge and of the last one's trailing edge, whatever way the page is turned.
    const fz_stext_char* first = nullptr;
    const fz_stext_char* last = nullptr;
    for (fz_stext_block* block = page.stext->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next)
            for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
                if (!first)
                    first = ch;
                last = ch;
            }
    }
    if (!first)
        return {};
    const auto between = [&](fz_point p, fz_point q) {
        const fz_point shown =
            fz_transform_point(fz_make_point((p.x + q.x) / 2, (p.y + q.y) / 2), page.to_shown);
        return QPointF(shown.x - page.bounds.x0, shown.y - page.bounds.y0);
    };
    return select(index, between(first->quad.ll, first->quad.ul), between(last->quad.lr, last->quad.ur),
                  budget);
}

void SelectableText::keep_only(const std::vector<int>& pages) {
    for (auto it = state_->pages.begin(); it != state_->pages.end();) {
        if (std::find(pages.begin(), pages.end(), it->first) != pages.end()) {
            ++it;
        } else {
            fz_drop_stext_page(state_->ctx, it->second.stext);
            it = state_->pages.erase(it);
        }
    }
}

bool SelectableText::holds(int index) const {
    return state_->pages.count(index) != 0;
}

} // namespace engine
