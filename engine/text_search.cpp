#include "engine/text_search.h"

#include "engine/detail/context.h"
#include "engine/detail/document_access.h"
#include "engine/detail/image_bombs.h"
#include "engine/detail/page_tree.h"
#include "engine/detail/readable_run.h"
#include "engine/detail/work_cookie.h"
#include "engine/document.h"
#include "engine/error.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

using detail::context;
using detail::guarded;

namespace {

bool is_hyphen(int c) {
    // hyphen-minus, soft hyphen, hyphen, non-breaking hyphen: those MuPDF joins lines at
    return c == '-' || c == 0xAD || c == 0x2010 || c == 0x2011;
}

// A word broken by a hyphen at the end of a line is one word to the search: each line of a block
// that ends in a hyphen loses it and is continued by the next line. MuPDF 1.21 can do this while it
// reads (FZ_STEXT_DEHYPHENATE), but it unlinks the hyphen without dropping the font the character
// holds, so every such line end kept its font, and the font's file, for the rest of the program:
// 50 searches of a long text held tens of megabytes. Done here on the finished page, the hyphen's
// font is dropped with it. Plain C calls only, none of which throws.
void join_hyphenated_lines(fz_context* ctx, fz_stext_page* page) {
    for (fz_stext_block* block = page->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        fz_stext_line* line = block->u.t.first_line;
        while (line && line->next) {
            fz_stext_char* last = line->last_char;
            // As MuPDF does, a line that is a hyphen alone stays.
            if (!last || last == line->first_char || !is_hyphen(last->c)) {
                line = line->next;
                continue;
            }
            fz_stext_char* before = line->first_char;
            while (before->next != last)
                before = before->next;
            fz_drop_font(ctx, last->font);
            last->font = nullptr;
            fz_stext_line* next = line->next;
            before->next = next->first_char;
            line->last_char = next->first_char ? next->last_char : before;
            line->bbox = fz_union_rect(line->bbox, next->bbox);
            line->next = next->next;
            if (next->next)
                next->next->prev = line;
            else
                block->u.t.last_line = line;
            // The line's characters now belong to `line`, dropped with the page; the joined line may
            // end in a hyphen again, so it is looked at once more.
        }
    }
}

int search(const Document& doc, int index, const QString& needle, int limit, bool numbered,
           const CancelFlag* cancel) {
    pdf_document* pdf = detail::pdf_of(doc);
    const QByteArray text = needle.toUtf8();
    // Nothing typed, or a text that C would read as empty, has no place on a page: MuPDF is not asked.
    if (text.isEmpty() || text.front() == '\0')
        return 0;
    fz_context* ctx = context();
    const int places = std::max(1, limit);
    // The buffers live outside the guarded block, which may not own anything with a destructor.
    std::vector<fz_quad> quads(static_cast<size_t>(places));
    std::vector<int> marks(static_cast<size_t>(places));
    fz_quad* quad_out = quads.data();
    int* mark_out = marks.data();

    fz_page* raw_page = nullptr;
    if (numbered) {
        if (index < 0 || index >= pdf->map_page_count)
            throw Error("pagina " + std::to_string(index + 1) + " inesistente");
        pdf_obj* listed = detail::kept_pages(doc)[size_t(index)];
        guarded(ctx, [&] { raw_page = detail::load_numbered_page(ctx, pdf, listed, index); });
    } else {
        guarded(ctx, [&] { raw_page = fz_load_page(ctx, &pdf->super, index); });
    }
    const detail::PageOwner page(raw_page);
    detail::refuse_picture_bombs(ctx, page.get());

    // What fz_search_page does, with a cookie (its own reading of the text takes none, and a page
    // whose contents never end must not hold the search for ever) and lines joined at hyphens
    // without MuPDF's dehyphenation, which leaks fonts.
    detail::WorkCookie cookie(page_work_budget(), cancel);
    fz_cookie* raw_cookie = cookie.get();
    fz_page* p = page.get();
    fz_stext_page* stext = nullptr;
    fz_device* device = nullptr;
    int found = 0;
    try {
        cookie.run(ctx, [&] {
            const fz_stext_options options{0};
            stext = fz_new_stext_page(ctx, fz_bound_page(ctx, p));
            device = fz_new_stext_device(ctx, stext, &options);
            detail::run_readable_page(ctx, p, device, fz_identity, raw_cookie, true);
            fz_close_device(ctx, device);
            fz_drop_device(ctx, device);
            device = nullptr;
            join_hyphenated_lines(ctx, stext);
            found = fz_search_stext_page(ctx, stext, text.constData(), mark_out, quad_out, places);
        });
    } catch (...) {
        fz_drop_device(ctx, device);
        fz_drop_stext_page(ctx, stext);
        throw;
    }
    fz_drop_stext_page(ctx, stext);
    return std::min(found, places);
}

} // namespace

int count_text_on_page(const Document& doc, int index, const QString& needle, int limit,
                       const CancelFlag* cancel) {
    return search(doc, index, needle, limit, false, cancel);
}

PageTextSearch::PageTextSearch(const Document& doc) : doc_(doc) {
    fz_context* ctx = context();
    pdf_document* pdf = detail::pdf_of(doc);
    if (pdf->fwd_page_map)
        return; // someone else's table
    detail::number_pages_from(ctx, pdf, detail::kept_pages(doc));
    numbered_ = pdf->fwd_page_map != nullptr;
}

PageTextSearch::~PageTextSearch() {
    if (numbered_)
        detail::forget_page_numbers(context(), detail::pdf_of(doc_));
}

namespace {

// Whether page `index` holds `text`: one place is enough, where the others are is not used.
bool page_holds(const PageTextSearch& search, int index, const QString& text) {
    try {
        return search.count(index, text, 1) > 0;
    } catch (const OverBudget& e) {
        // Said with the page's number, so the user knows which page stopped the search.
        throw Error("la pagina " + std::to_string(index + 1) + " è troppo complessa per la ricerca (" +
                    e.limit() + ")");
    }
}

// Below this many pages for each thread, a copy's opening costs more than its share saves.
constexpr int PAGES_PER_THREAD_AT_LEAST = 64;
// The pages a thread takes at a time: few enough that the threads end together.
constexpr int PAGES_AT_A_TIME = 8;

// The pages of a search shared between threads, taken a few at a time in ascending order.
struct SharedSearch {
    const QString& text;
    const int pages;
    std::atomic<int> next{0};
    std::atomic<int> searched{0};
    // Set when the calling thread gives up (it failed outside any page): the helpers stop.
    std::atomic<bool> abandoned{false};
    std::vector<char> found;
    std::mutex failing;
    int failed_page = -1; // the first page that could not be searched, -1 for none
    std::exception_ptr failure;

    SharedSearch(const QString& t, int count) : text(t), pages(count), found(size_t(count), 0) {}

    // Searches pages taken from the shared count until none are left, the work is cancelled, or
    // a page fails. Cancelled goes to the caller; other failures are kept with their page.
    void take_pages(const PageTextSearch& search, const WorkProgress& work, bool reports) {
        while (true) {
            const int first = next.fetch_add(PAGES_AT_A_TIME);
            if (first >= pages)
                return;
            const int end = std::min(pages, first + PAGES_AT_A_TIME);
            for (int index = first; index < end; ++index) {
                work.check();
                if (abandoned.load())
                    return;
                {
                    const std::lock_guard hold(failing);
                    // Pages after a failed one need no search: its failure is what is said.
                    if (failed_page >= 0 && failed_page < index)
                        return;
                }
                try {
                    found[size_t(index)] = page_holds(search, index, text) ? 1 : 0;
                } catch (const Cancelled&) {
                    throw;
                } catch (...) {
                    const std::lock_guard hold(failing);
                    if (failed_page < 0 || index < failed_page) {
                        failed_page = index;
                        failure = std::current_exception();
                    }
                    return;
                }
                const int done = searched.fetch_add(1) + 1;
                if (reports)
                    work.step(done, pages);
            }
        }
    }
};

} // namespace

QList<int> find_text_pages(const Document& doc, const QString& text, const WorkProgress& progress) {
    QList<int> hits;
    const int pages = doc.page_count();
    const PageTextSearch search(doc);
    for (int index = 0; index < pages; ++index) {
        progress.step(index + 1, pages);
        if (page_holds(search, index, text))
            hits.append(index + 1);
    }
    return hits;
}

QList<int> find_text_pages(const Document& doc, const QString& path, const Secret& password,
                           const QString& text, const WorkProgress& progress, int threads) {
    const auto open_copy = [&] {
        Document copy = Document::open(path);
        if (copy.needs_password())
            copy.authenticate(password);
        return copy;
    };
    const int pages = doc.page_count();
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min(threads, std::max(1, pages / PAGES_PER_THREAD_AT_LEAST));
    if (threads <= 1)
        return find_text_pages(doc, text, progress);

    SharedSearch shared(text, pages);
    // The helpers' copies take the pages as this one read them, instead of each reading the tree.
    const std::vector<int> numbers = page_object_numbers(doc);
    // The helpers stop on the same "Annulla" as the calling thread, and their drawing of a page's
    // text too (their work scope).
    WorkProgress helpers_work;
    helpers_work.cancel = progress.cancel;
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threads - 1));
    const auto help = [&] {
        const WorkScope scope(helpers_work);
        // The helpers' copies only read: their page trees are read without loading every object.
        const ReadingOnly reading;
        try {
            // A copy of its own on this thread, used and dropped here; one that reads other pages
            // than the first copy (the file changed meanwhile) helps with nothing.
            Document copy = open_copy();
            copy.take_pages(numbers);
            if (copy.page_count() != pages)
                return;
            const PageTextSearch search(copy);
            shared.take_pages(search, helpers_work, false);
        } catch (...) {
            // A copy that cannot be opened, or was stopped, leaves its pages to the others.
        }
    };
    try {
        for (int i = 1; i < threads; ++i)
            helpers.emplace_back(help);
        const PageTextSearch search(doc);
        shared.take_pages(search, progress, true);
    } catch (...) {
        shared.abandoned.store(true);
        for (std::thread& helper : helpers)
            helper.join();
        throw;
    }
    for (std::thread& helper : helpers)
        helper.join();
    progress.check();
    if (shared.failure)
        std::rethrow_exception(shared.failure);
    QList<int> hits;
    for (int index = 0; index < pages; ++index)
        if (shared.found[size_t(index)])
            hits.append(index + 1);
    return hits;
}

int PageTextSearch::count(int index, const QString& needle, int limit, const CancelFlag* cancel) const {
    return search(doc_, index, needle, limit, numbered_, cancel);
}

} // namespace engine
