/*
 * Reading threads find out what text each page has, draw it and read its words, while the calling
 * thread alone writes the layers into the document. A reader takes the next free slot of the page
 * list, runs the page through a device that only notes text and pictures and, if the page
 * qualifies, draws it in grey and places the words found in page coordinates. Results wait in a
 * table under one lock and are taken in slot order, so the layers follow the requested order
 * whichever reader ends first. A failure or a cancellation raises a shared stop flag, and leaving
 * the function joins the threads.
 */
#include "engine/ocr.h"

#include "engine/detail/document_access.h"
#include "engine/detail/image_bombs.h"
#include "engine/detail/invisible_text.h"
#include "engine/detail/readable_run.h"
#include "engine/detail/work_cookie.h"
#include "engine/document.h"
#include "engine/memory_budget.h"
#include "engine/ocr_reader.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace engine {

using detail::guarded;

namespace {

constexpr int DEFAULT_DPI = 300, LOWEST_PICTURE_DPI = 200, HIGHEST_PICTURE_DPI = 600;
// A raster larger than this (in pixels, one byte each) is drawn at a lower resolution; one that
// would fall below LOWEST_DPI to fit is not read.
constexpr double MOST_PIXELS = 150e6;
constexpr int LOWEST_DPI = 72;
// What one reading thread may hold through MuPDF at least: a 300-dpi page of a colour scan
// decoded and drawn.
constexpr std::size_t LEAST_THREAD_MEMORY = std::size_t(128) << 20;

// Own wins over LayerOnly: a page with both a layer and other visible letters counts as having
// text of its own and is left alone, even with `redo`.
enum class PageText { None, LayerOnly, Own };

// What running a page's content shows of it, without drawing anything: whose text it has, and
// the pictures it draws.
struct ProbeDevice {
    // Must stay the first member: the callbacks receive a pointer to this and cast it back to the
    // whole ProbeDevice.
    fz_device super;
    bool own_text;
    bool layer_text;
    int images;
    // The resolution of the last picture met, so it means something only when `images` is 1.
    float picture_dpi;
};

// Sorts each span by its font, since one text object can mix the layer's font with others. It only
// ever sets flags, so the order in which a page shows its text does not matter.
void probe_text(fz_context* ctx, fz_device* dev, const fz_text* text) {
    auto* probe = reinterpret_cast<ProbeDevice*>(dev);
    for (const fz_text_span* span = text->head; span; span = span->next) {
        bool visible_letters = false;
        for (int i = 0; i < span->len && !visible_letters; ++i) {
            const int ucs = span->items[i].ucs;
            // Spaces, control codes, no-break spaces and negative codes are no letters: a scan
            // whose content holds only blanks still counts as having no text.
            visible_letters = ucs > 0x20 && ucs != 0xA0;
        }
        if (!visible_letters)
            continue;
        const char* name = fz_font_name(ctx, span->font);
        // The layer's name is looked for anywhere in the font's name, so a prefix or suffix does
        // no harm. A font without a name counts as the page's own.
        if (name && std::strstr(name, detail::LAYER_FONT_NAME))
            probe->layer_text = true;
        else
            probe->own_text = true;
    }
}

void probe_fill_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix, fz_colorspace*,
                     const float*, float, fz_color_params) {
    probe_text(ctx, dev, text);
}
void probe_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*,
                       fz_matrix, fz_colorspace*, const float*, float, fz_color_params) {
    probe_text(ctx, dev, text);
}
void probe_clip_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix, fz_rect) {
    probe_text(ctx, dev, text);
}
void probe_clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*,
                            fz_matrix, fz_rect) {
    probe_text(ctx, dev, text);
}
// Text in the invisible rendering mode arrives here, which is how a layer over a scan is noticed
// at all.
void probe_ignore_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix) {
    probe_text(ctx, dev, text);
}
void probe_image(fz_context*, fz_device* dev, fz_image* image, fz_matrix ctm) {
    auto* probe = reinterpret_cast<ProbeDevice*>(dev);
    ++probe->images;
    // The matrix maps the unit square onto the page in points, so the lengths of its two columns
    // of movement are the picture's drawn width and height, rotated or not. A picture 2480 pixels
    // wide drawn 595.2 points wide covers 8.27 inches, hence 300 dpi. The lower of the two axes is
    // kept, and a picture flattened to nothing gives 0.
    const float wide = std::hypot(ctm.a, ctm.b) / 72.0f, high = std::hypot(ctm.c, ctm.d) / 72.0f;
    probe->picture_dpi = wide > 0 && high > 0 ? std::min(float(image->w) / wide, float(image->h) / high) : 0;
}
void probe_fill_image(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float,
                      fz_color_params) {
    probe_image(ctx, dev, image, ctm);
}
void probe_fill_image_mask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace*,
                           const float*, float, fz_color_params) {
    probe_image(ctx, dev, image, ctm);
}

// What a thread found on one page, handed to the thread that writes the layers.
struct PageResult {
    // `words` and `replace` count only for Read, `reason` only for Skipped. Kept is the default,
    // so a page that needs nothing can return the result untouched.
    enum class Kind { Kept, Read, Skipped } kind = Kind::Kept;
    bool replace = false;
    std::vector<detail::PlacedWord> words;
    std::string reason;
};

struct Probe {
    PageText text = PageText::None;
    int dpi = DEFAULT_DPI;
};

// Plain C++ over one page of the thread's own copy.
Probe probe_page(fz_context* ctx, fz_page* page, detail::WorkCookie& cookie) {
    ProbeDevice* probe = nullptr;
    fz_cookie* raw_cookie = cookie.get();
    try {
        cookie.run(ctx, [&] {
            probe = fz_new_derived_device(ctx, ProbeDevice);
            probe->super.fill_text = probe_fill_text;
            probe->super.stroke_text = probe_stroke_text;
            probe->super.clip_text = probe_clip_text;
            probe->super.clip_stroke_text = probe_clip_stroke_text;
            probe->super.ignore_text = probe_ignore_text;
            probe->super.fill_image = probe_fill_image;
            probe->super.fill_image_mask = probe_fill_image_mask;
            // The identity matrix keeps the coordinates in points, which the resolution worked out
            // in probe_image relies on.
            detail::run_readable_page(ctx, page, &probe->super, fz_identity, raw_cookie, true);
            fz_close_device(ctx, &probe->super);
        });
    } catch (...) {
        if (probe)
            fz_drop_device(ctx, &probe->super);
        throw;
    }
    Probe found;
    found.text = probe->own_text ? PageText::Own : probe->layer_text ? PageText::LayerOnly : PageText::None;
    // Only a lone picture of plausible resolution sets the page's own: one at 400 dpi is drawn at
    // 400, while one at 150, or two pictures at 400, leave the default of 300.
    if (probe->images == 1 && probe->picture_dpi >= LOWEST_PICTURE_DPI &&
        probe->picture_dpi <= HIGHEST_PICTURE_DPI)
        found.dpi = int(std::lround(probe->picture_dpi));
    fz_drop_device(ctx, &probe->super);
    return found;
}

// Takes one page from loading to placed words. Running over the budget at any step inside the try
// block gives a Skipped result; every other exception goes on to the caller and ends the whole
// work.
PageResult read_page(fz_context* ctx, pdf_document* pdf, int index, const OcrSettings& settings,
                     PageReader& reader, const WorkBudget& budget, const CancelFlag* stop) {
    PageResult result;
    fz_page* raw_page = nullptr;
    guarded(ctx, [&] { raw_page = fz_load_page(ctx, &pdf->super, index); });
    const detail::PageOwner page(raw_page);
    try {
        detail::refuse_picture_bombs(ctx, page.get());
        detail::WorkCookie probe_cookie(budget, stop);
        const Probe probe = probe_page(ctx, page.get(), probe_cookie);
        if (probe.text == PageText::Own || (probe.text == PageText::LayerOnly && !settings.redo))
            return result;
        // A page that gets here with a layer is being read again, so its old layer has to make way
        // for the new one.
        result.replace = probe.text == PageText::LayerOnly;

        fz_rect bounds{};
        fz_rect mediabox{};
        fz_matrix page_ctm = fz_identity;
        // `bounds` sizes the raster, while `page_ctm` leads from the page's user space to the
        // space it is drawn in; its inverse is needed below to place the words.
        guarded(ctx, [&] {
            bounds = fz_bound_page(ctx, page.get());
            pdf_page_transform(ctx, reinterpret_cast<pdf_page*>(page.get()), &mediabox, &page_ctm);
        });
        double dpi = probe.dpi;
        const double pixels =
            double(bounds.x1 - bounds.x0) * double(bounds.y1 - bounds.y0) * (dpi / 72) * (dpi / 72);
        // Pixels grow with the square of the resolution, hence the root. A page of 3000 by 3000
        // points at 300 dpi would take 156 million pixels and is drawn at about 294 dpi; one of
        // 14400 by 14400 would come down to about 61 dpi, below the lowest, and is skipped.
        if (pixels > MOST_PIXELS)
            dpi *= std::sqrt(MOST_PIXELS / pixels);
        if (dpi < LOWEST_DPI) {
            result.kind = PageResult::Kind::Skipped;
            result.reason = "la pagina è troppo grande per essere letta";
            return result;
        }

        const float scale = float(dpi / 72);
        // The drawing gets a cookie of its own, apart from the one the probe used.
        detail::WorkCookie cookie(budget, stop);
        fz_cookie* raw_cookie = cookie.get();
        fz_pixmap* raw_pixmap = nullptr;
        fz_device* device = nullptr;
        fz_irect box{};
        try {
            cookie.run(ctx, [&] {
                const fz_matrix ctm = fz_scale(scale, scale);
                // Rounded outwards to whole pixels. Its corner need not be 0,0, so the word
                // coordinates are shifted by it later.
                box = fz_round_rect(fz_transform_rect(bounds, ctm));
                raw_pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_gray(ctx), box, nullptr, 0);
                // A new pixmap's samples are undefined and the page paints only its own marks, so
                // the paper has to be made white first.
                fz_clear_pixmap_with_value(ctx, raw_pixmap, 255);
                device = fz_new_draw_device(ctx, ctm, raw_pixmap);
                detail::run_readable_page(ctx, page.get(), device, fz_identity, raw_cookie, true);
                fz_close_device(ctx, device);
            });
        } catch (...) {
            // Either may still be null if the run failed early; dropping null does nothing.
            fz_drop_device(ctx, device);
            fz_drop_pixmap(ctx, raw_pixmap);
            throw;
        }
        fz_drop_device(ctx, device);
        const detail::PixmapOwner pixmap(raw_pixmap);

        // The raster has one grey byte per pixel and no alpha. The stop flag goes along too, so
        // that a reading under way can be told to end.
        const std::vector<ReadWord> words =
            reader.read(fz_pixmap_samples(ctx, raw_pixmap), fz_pixmap_width(ctx, raw_pixmap),
                        fz_pixmap_height(ctx, raw_pixmap), int(fz_pixmap_stride(ctx, raw_pixmap)),
                        int(std::lround(dpi)), stop);

        // From the raster's pixels to the page's own user space.
        const fz_matrix to_user =
            fz_concat(fz_concat(fz_translate(float(box.x0), float(box.y0)), fz_scale(1 / scale, 1 / scale)),
                      fz_invert_matrix(page_ctm));
        result.kind = PageResult::Kind::Read;
        result.words.reserve(words.size());
        for (const ReadWord& word : words) {
            // The word's three points give its origin, the end of its width and the end of its
            // height. Taking lengths and directions from the transformed points keeps a slanted
            // word, or one on a rotated page, aligned with its picture.
            const fz_point p0 = fz_transform_point(fz_make_point(float(word.x0), float(word.y0)), to_user);
            const fz_point p1 = fz_transform_point(fz_make_point(float(word.x1), float(word.y1)), to_user);
            const fz_point top = fz_transform_point(fz_make_point(float(word.tx), float(word.ty)), to_user);
            detail::PlacedWord placed;
            placed.x = p0.x;
            placed.y = p0.y;
            placed.width = std::hypot(p1.x - p0.x, p1.y - p0.y);
            placed.size = std::hypot(top.x - p0.x, top.y - p0.y);
            // Written as a negation so that NaN is dropped along with zero; either would spoil the
            // divisions below.
            if (!(placed.width > 0) || !(placed.size > 0))
                continue;
            placed.ux = (p1.x - p0.x) / placed.width;
            placed.uy = (p1.y - p0.y) / placed.width;
            placed.vx = (top.x - p0.x) / placed.size;
            placed.vy = (top.y - p0.y) / placed.size;
            placed.text = word.text;
            placed.line_end = word.line_end;
            result.words.push_back(std::move(placed));
        }
    } catch (const OverBudget& over) {
        // Starts from a fresh result, since `replace` may already have been set before the budget
        // ran out.
        result = PageResult();
        result.kind = PageResult::Kind::Skipped;
        result.reason = over.what();
    }
    return result;
}

// The pages under way: the threads that read them and what each page gave.
struct Readings {
    std::mutex lock;
    std::condition_variable changed;
    // Indexed by slot in the requested list, not by page number; empty until that page has been
    // read and again once its result is taken.
    std::vector<std::optional<PageResult>> results;
    std::exception_ptr failure; // a page's, or a thread's that could not start
    std::atomic<int> next{0};
    CancelFlag stop{0};
    std::vector<std::thread> threads;

    // Runs on every way out of recognise_text, exceptions included. Threads must be joined before
    // the members they use go away, and raising the flag first spares waiting for the pages not
    // yet begun.
    ~Readings() {
        stop.store(1);
        for (std::thread& thread : threads)
            thread.join();
    }
};

// The body of one reading thread. Nothing may escape it, since an exception leaving a thread ends
// the program; `fail` passes it to the writing thread instead.
void read_pages(Readings& readings, const std::vector<int>& pages, const QString& path,
                const Secret& password, const OcrSettings& settings, const WorkBudget& budget, bool alone) {
    // Tesseract's own threads inside each reading (OpenMP) would fight the other reading threads
    // for the cores, and its teams wait for each other spinning: while pages are read on several
    // threads, each reads on its own. The setting is the calling thread's alone.
    if (!alone)
        omp_set_max_active_levels(0);
    // The first failure ends the work: the other threads stop, so the pages they had not read
    // would never come.
    auto fail = [&] {
        const std::lock_guard<std::mutex> hold(readings.lock);
        if (!readings.failure)
            readings.failure = std::current_exception();
        readings.stop.store(1);
        readings.changed.notify_all();
    };
    try {
        // The thread's own copy and context: no MuPDF object crosses threads. It is opened as the
        // writing thread's copy was, every object loaded first, so a damaged file is repaired
        // before its pages are read and both copies number the same pages.
        Document copy = Document::open(path);
        if (copy.needs_password() && !copy.authenticate(password))
            throw PasswordRequired("la password non apre più il documento");
        fz_context* ctx = detail::context();
        pdf_document* pdf = detail::pdf_of(copy);
        PageReader reader(settings.languages);
        while (readings.stop.load() == 0) {
            // Each slot goes to exactly one thread, in rising order, so the pages the writer waits
            // for first are also begun first.
            const int slot = readings.next.fetch_add(1);
            if (slot >= int(pages.size()))
                break;
            try {
                PageResult result =
                    read_page(ctx, pdf, pages[size_t(slot)], settings, reader, budget, &readings.stop);
                const std::lock_guard<std::mutex> hold(readings.lock);
                readings.results[size_t(slot)] = std::move(result);
                readings.changed.notify_all();
            } catch (...) {
                fail();
                break;
            }
        }
    } catch (...) {
        fail();
    }
}

// The layer's font, added to the document on the first page that needs it.
class LayerFont {
public:
    explicit LayerFont(fz_context* ctx) : ctx_(ctx) {}
    ~LayerFont() { pdf_drop_obj(ctx_, font_); }
    LayerFont(const LayerFont&) = delete;
    LayerFont& operator=(const LayerFont&) = delete;

    // The font is stored only once it has been made, so a failure leaves `font_` null and the
    // destructor has nothing to drop.
    pdf_obj* get(pdf_document* pdf) {
        if (!font_) {
            const std::string program = detail::glyphless_truetype();
            pdf_obj* made = nullptr;
            guarded(ctx_, [&] { made = detail::add_layer_font(ctx_, pdf, program); });
            font_ = made;
        }
        return font_;
    }

private:
    fz_context* ctx_;
    pdf_obj* font_ = nullptr;
};

} // namespace

// Checks the languages and page numbers before any thread starts, shares out the memory, then
// writes each result as its turn comes. Only this thread touches `doc`.
OcrOutcome recognise_text(Document& doc, const QString& path, const Secret& password,
                          const OcrSettings& settings, const WorkProgress& progress) {
    require_language_packs(settings.languages);
    const int count = doc.page_count();
    std::vector<int> pages = settings.pages;
    if (pages.empty())
        for (int i = 0; i < count; ++i)
            pages.push_back(i);
    for (const int page : pages)
        if (page < 0 || page >= count)
            throw Error("pagina " + std::to_string(page + 1) + " inesistente");
    OcrOutcome outcome;
    if (pages.empty())
        return outcome;

    const WorkBudget page_budget = page_work_budget();
    const std::size_t memory = page_budget.memory ? page_budget.memory : memory_budget() / 2;
    int jobs = settings.jobs > 0 ? settings.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    jobs = std::min<int>(jobs, int(pages.size()));
    // Memory limits the threads as well as cores and pages do: with 1 GiB to share, at most 8 run
    // even on 16 cores, each with 128 MiB. With less than 128 MiB one thread still runs, and is
    // given the full 128.
    jobs = std::max<int>(1, std::min<int>(jobs, int(memory / LEAST_THREAD_MEMORY)));
    const WorkBudget budget{page_budget.time, std::max(memory / std::size_t(jobs), LEAST_THREAD_MEMORY)};

    // Filled before any thread starts, because the threads hold references to its elements and
    // growing would move them. Declared before `readings`, so it outlives the join there.
    std::vector<Secret> passwords;
    for (int i = 0; i < jobs; ++i)
        passwords.push_back(password.copy());
    Readings readings;
    readings.results.resize(pages.size());
    for (int i = 0; i < jobs; ++i)
        readings.threads.emplace_back(read_pages, std::ref(readings), std::cref(pages), std::cref(path),
                                      std::cref(passwords[size_t(i)]), std::cref(settings), budget,
                                      jobs == 1);

    fz_context* ctx = detail::context();
    pdf_document* pdf = detail::pdf_of(doc);
    LayerFont font(ctx);
    const int total = int(pages.size());
    for (int slot = 0; slot < total; ++slot) {
        progress.step(slot + 1, total);
        PageResult result;
        {
            std::unique_lock<std::mutex> hold(readings.lock);
            // The result is looked for before the failure, so pages already read when another one
            // fails still get their layers, up to the first slot left empty.
            while (!readings.results[size_t(slot)]) {
                if (readings.failure)
                    std::rethrow_exception(readings.failure);
                if (progress.cancelled() || WorkScope::current().cancelled()) {
                    readings.stop.store(1);
                    // The lock is let go before the checks throw. If neither does, Cancelled is
                    // thrown here, as the readers have been stopped and the slot might never fill.
                    hold.unlock();
                    progress.check();
                    WorkScope::current().check();
                    throw Cancelled();
                }
                // A cancellation does not signal `changed`, so the wait wakes every 20 ms to look
                // for one.
                readings.changed.wait_for(hold, std::chrono::milliseconds(20));
            }
            result = std::move(*readings.results[size_t(slot)]);
            // Frees the slot's words at once, so that a long document does not pile up the results
            // already taken.
            readings.results[size_t(slot)].reset();
        }
        const int index = pages[size_t(slot)];
        switch (result.kind) {
        case PageResult::Kind::Kept:
            outcome.kept.push_back(index);
            break;
        case PageResult::Kind::Skipped:
            outcome.skipped.push_back({index, result.reason});
            break;
        case PageResult::Kind::Read: {
            // A page where no word was found gets no layer and is not counted as read. When an old
            // layer is to be replaced the work goes on even without words, so that the old text
            // does not stay.
            if (result.words.empty() && !result.replace)
                break;
            const std::string content = detail::invisible_text_content(result.words);
            pdf_obj* layer_font = font.get(pdf);
            pdf_obj* page = detail::page_object(doc, index);
            guarded(ctx, [&] { detail::put_layer(ctx, pdf, page, layer_font, content, result.replace); });
            ++outcome.read;
            break;
        }
        }
    }
    return outcome;
}

} // namespace engine
