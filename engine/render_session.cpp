#include "engine/render_session.h"

#include "engine/detail/context.h"
#include "engine/detail/image_bombs.h"
#include "engine/detail/page_tree.h"
#include "engine/detail/unlock.h"
#include "engine/detail/work_cookie.h"
#include "engine/error.h"
#include "engine/memory_budget.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

using detail::guarded;

namespace {

// Pages are drawn a tile at a time; the display list of a page lets its tiles share one reading
// of its contents. A few recent pages keep theirs.
constexpr size_t KEPT_PAGE_LISTS = 4;

struct PageList {
    int index = -1;
    fz_display_list* list = nullptr;
    fz_rect bounds{};
};

// A session's thread may outlive its owner's interest in it (a render worker let go while it
// draws). The end of the program stops that drawing and waits for it here, so no page is still
// being drawn while the program's own objects are destroyed.
class LiveSessions {
public:
    static LiveSessions& instance() {
        static LiveSessions sessions;
        return sessions;
    }
    void opened() {
        const std::lock_guard lock(mutex_);
        ++count_;
    }
    void closed() {
        const std::lock_guard lock(mutex_);
        --count_;
        ended_.notify_all();
    }
    ~LiveSessions() {
        // Drawing let go was cancelled and ends within milliseconds; anything still drawing now
        // is stopped first.
        cancel_all_work();
        std::unique_lock lock(mutex_);
        ended_.wait_for(lock, std::chrono::seconds(5), [this] { return count_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    int count_ = 0;
};

} // namespace

struct RenderSession::State {
    fz_context* ctx = nullptr;
    pdf_document* doc = nullptr;
    WorkBudget budget;
    std::vector<PageList> lists; // most recent last
    // Pages that passed their budget, with the limit they passed: they are not read again.
    std::vector<std::pair<int, std::string>> over_budget;
    // The pages as the program's copies read them, each found by its number at once.
    detail::KeptObjects kept;
    bool numbered = false;
    bool partial = false; // only the first page is known, from another copy's descent

    ~State() {
        if (!ctx)
            return;
        for (PageList& page : lists)
            fz_drop_display_list(ctx, page.list);
        forget_pages();
        pdf_drop_document(ctx, doc);
        detail::drop_context(ctx);
        LiveSessions::instance().closed();
    }

    void forget_pages() {
        kept = detail::KeptObjects();
        if (doc && numbered)
            detail::forget_page_numbers(ctx, doc);
        numbered = false;
    }

    const PageList& list_of(int index, const CancelFlag* cancel) {
        const auto found =
            std::find_if(lists.begin(), lists.end(), [&](const PageList& p) { return p.index == index; });
        if (found != lists.end()) {
            std::rotate(found, found + 1, lists.end());
            return lists.back();
        }
        for (const auto& [page, why] : over_budget)
            if (page == index)
                throw OverBudget(why);
        fz_context* c = ctx;
        pdf_document* d = doc;
        fz_page* page = nullptr;
        if (numbered) {
            if (index < 0 || index >= int(kept.size()))
                throw Error("pagina " + std::to_string(index + 1) + " inesistente");
            pdf_obj* listed = kept[size_t(index)];
            guarded(c, [&] { page = detail::load_numbered_page(c, d, listed, index); });
        } else {
            guarded(c, [&] { page = fz_load_page(c, &d->super, index); });
        }
        fz_display_list* list = nullptr;
        fz_device* device = nullptr;
        fz_rect bounds{};
        try {
            detail::WorkCookie cookie(budget, cancel);
            fz_cookie* raw_cookie = cookie.get();
            try {
                detail::refuse_picture_bombs(c, page);
                // The list is made here rather than by fz_new_display_list_from_page, which takes
                // no cookie: a page whose contents never end must be stoppable while it is read.
                cookie.run(c, [&] {
                    bounds = fz_bound_page(c, page);
                    list = fz_new_display_list(c, bounds);
                    device = fz_new_list_device(c, list);
                    fz_run_page(c, page, device, fz_identity, raw_cookie);
                    fz_close_device(c, device);
                });
            } catch (const OverBudget& e) {
                over_budget.emplace_back(index, e.limit());
                throw;
            }
        } catch (...) {
            fz_drop_device(c, device);
            fz_drop_display_list(c, list);
            fz_drop_page(c, page);
            throw;
        }
        fz_drop_device(c, device);
        fz_drop_page(c, page);
        if (lists.size() >= KEPT_PAGE_LISTS) {
            fz_drop_display_list(ctx, lists.front().list);
            lists.erase(lists.begin());
        }
        lists.push_back(PageList{index, list, bounds});
        return lists.back();
    }
};

RenderSession::RenderSession(const WorkBudget& page_budget) : state_(std::make_unique<State>()) {
    state_->budget = page_budget;
    // Room for every list kept, so keeping one never fails once it is made.
    state_->lists.reserve(KEPT_PAGE_LISTS);
    // A context of the session's own: the documents of other threads are never in its caches,
    // so a page drawn here never compares its fonts with those of a document being dropped.
    state_->ctx = detail::new_context();
    if (!state_->ctx)
        throw Error("impossibile preparare il disegno delle pagine (memoria insufficiente)");
    LiveSessions::instance().opened();
}

RenderSession::~RenderSession() = default;

void RenderSession::open(const QString& path, const Secret& password, const std::vector<int>& numbers) {
    open_file(path, password);
    state_->partial = true;
    take_pages(numbers);
}

void RenderSession::open_first(const QString& path, const Secret& password, int first) {
    open_file(path, password);
    state_->partial = true;
    if (first <= 0)
        return;
    fz_context* ctx = state_->ctx;
    pdf_document* doc = state_->doc;
    // MuPDF finds no page 0 in a document whose root claims none, whatever the table says.
    int claimed = 0;
    guarded(ctx, [&] { claimed = pdf_count_pages(ctx, doc); });
    if (claimed < 1)
        return;
    state_->kept = detail::pages_by_number(ctx, doc, {first});
    detail::number_pages_from(ctx, doc, state_->kept);
    state_->numbered = doc->fwd_page_map != nullptr;
    if (!state_->numbered)
        state_->kept = detail::KeptObjects();
}

void RenderSession::take_pages(const std::vector<int>& numbers) {
    State& s = *state_;
    if (!s.doc)
        throw Error("nessun documento aperto per il disegno");
    if (!s.partial)
        return;
    fz_context* ctx = s.ctx;
    pdf_document* doc = s.doc;
    int first = 0;
    if (s.kept.size() == 1)
        guarded(ctx, [&] { first = pdf_to_num(ctx, s.kept[0]); });
    s.forget_pages();
    // The page tree is read as the program's own copies read it, so the session's page numbers
    // name the same pages even in a file whose tree lies about them; or taken from such a copy.
    s.kept =
        numbers.empty() ? detail::normalize_page_tree(ctx, doc) : detail::pages_by_number(ctx, doc, numbers);
    if (s.kept.size() == 0)
        throw Error("il file non contiene pagine PDF leggibili");
    detail::number_pages_from(ctx, doc, s.kept);
    s.numbered = doc->fwd_page_map != nullptr;
    s.partial = false;
    int now_first = 0;
    guarded(ctx, [&] { now_first = pdf_is_indirect(ctx, s.kept[0]) ? pdf_to_num(ctx, s.kept[0]) : 0; });
    // What was drawn of page 0 stays only when the whole reading starts with the same page.
    if (first == 0 || now_first != first) {
        for (PageList& page : s.lists)
            fz_drop_display_list(ctx, page.list);
        s.lists.clear();
        s.over_budget.clear();
    }
}

bool RenderSession::can_draw(int index) const {
    if (!state_->partial)
        return true;
    return index == 0 && state_->kept.size() == 1;
}

void RenderSession::open_file(const QString& path, const Secret& password) {
    fz_context* ctx = state_->ctx;
    const QByteArray name = QFile::encodeName(path);
    pdf_document* doc = nullptr;
    guarded(ctx, [&] { doc = pdf_open_document(ctx, name.constData()); });
    for (PageList& page : state_->lists)
        fz_drop_display_list(ctx, page.list);
    state_->lists.clear();
    state_->over_budget.clear();
    state_->forget_pages();
    pdf_drop_document(ctx, state_->doc);
    state_->doc = doc;
    state_->partial = false;
    detail::unlock_or_throw(ctx, doc, password);
}

WorkBudget RenderSession::default_page_budget() {
    return WorkBudget{std::chrono::seconds(20), memory_budget() / 4};
}

QImage RenderSession::render_area(int index, double scale, const QRect& area, const CancelFlag* cancel) {
    if (!state_->doc)
        throw Error("nessun documento aperto per il disegno");
    fz_context* ctx = state_->ctx;
    if (!can_draw(index))
        throw Error("pagina " + std::to_string(index + 1) + " non ancora letta");
    const PageList& page = state_->list_of(index, cancel);

    const float s = float(scale);
    const fz_matrix ctm = fz_scale(s, s);
    // The same box MuPDF gives the pixmap of the whole page, so a tile lies on its pixel grid.
    const fz_irect whole = fz_round_rect(fz_transform_rect(page.bounds, ctm));
    const fz_irect wanted{whole.x0 + area.left(), whole.y0 + area.top(),
                          whole.x0 + area.left() + area.width(), whole.y0 + area.top() + area.height()};
    const fz_irect box = fz_intersect_irect(wanted, whole);
    if (fz_is_empty_irect(box))
        return {};

    QImage image(box.x1 - box.x0, box.y1 - box.y0, QImage::Format_RGB32);
    if (image.isNull())
        throw Error("memoria insufficiente per l'immagine della pagina");
    // Format_RGB32 is 0xffRRGGBB in a 32-bit word: in memory blue, green, red and a byte that
    // must be 255, which is MuPDF's BGR with alpha over a background cleared to opaque white.
    // Its rows are exactly width × 4 bytes, as MuPDF's are.
    unsigned char* samples = image.bits();
    fz_display_list* list = page.list;
    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    detail::WorkCookie cookie(state_->budget, cancel);
    fz_cookie* raw_cookie = cookie.get();
    try {
        cookie.run(ctx, [&] {
            pixmap = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_bgr(ctx), box, nullptr, 1, samples);
            fz_clear_pixmap_with_value(ctx, pixmap, 255);
            device = fz_new_draw_device(ctx, fz_identity, pixmap);
            fz_run_display_list(ctx, list, device, ctm, fz_rect_from_irect(box), raw_cookie);
            fz_close_device(ctx, device);
        });
    } catch (const OverBudget& e) {
        state_->over_budget.emplace_back(index, e.limit());
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, pixmap);
        throw;
    } catch (...) {
        fz_drop_device(ctx, device);
        fz_drop_pixmap(ctx, pixmap);
        throw;
    }
    fz_drop_device(ctx, device);
    fz_drop_pixmap(ctx, pixmap);
    return image;
}

} // namespace engine
