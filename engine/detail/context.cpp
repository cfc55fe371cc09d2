#include "engine/detail/context.h"

#include "engine/detail/budget_allocator.h"
#include "engine/engine_warnings.h"
#include "engine/error.h"
#include "engine/memory_budget.h"
#include "engine/system_random.h"

#include <mupdf/pdf.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>

namespace engine::detail {
namespace {

// Each context has locks of its own, since it shares no MuPDF object with another (every object
// stays with the context that made it, and no context is cloned): with one set for all, every
// allocation of every thread waited on the same FZ_LOCK_ALLOC, and work on many threads ran slower
// than on one. FZ_LOCK_FREETYPE too: MuPDF takes it for every glyph whose advance it looks up, so
// one for all made fifteen threads reading text slower than two. What that lock also guards is
// process-wide (the context its JPEG 2000 and HarfBuzz glue allocate with, one pointer for the
// process): those entries are wrapped below and run one at a time for the whole program. The
// locks are recursive because MuPDF 1.21 compares cache keys while it holds FZ_LOCK_ALLOC, and
// the comparison may allocate (it can extend a document's cross-reference table), taking the lock
// again on the same thread; a plain mutex would wait for itself there for ever.
struct ContextLocks {
    std::recursive_mutex locks[FZ_LOCK_MAX];
};
std::recursive_mutex& lock_of(void* user, int lock) {
    return static_cast<ContextLocks*>(user)->locks[lock];
}
void lock_mupdf(void* user, int lock) {
    lock_of(user, lock).lock();
}
void unlock_mupdf(void* user, int lock) {
    lock_of(user, lock).unlock();
}

// MuPDF prints warnings and errors to stderr by default; the program reports failures through its
// own boxes and logs nothing, so errors stay silent and warnings go to the listener alone.
void ignore_message(void*, const char*) {}

std::mutex listener_lock;
std::function<void(const QString&)> warning_listener;

void pass_warning(void*, const char* message) {
    static constexpr char REPEATS[] = "... repeated ";
    if (!message || std::strncmp(message, REPEATS, sizeof REPEATS - 1) == 0)
        return;
    std::function<void(const QString&)> listener;
    {
        const std::lock_guard<std::mutex> hold(listener_lock);
        listener = warning_listener;
    }
    // Called from inside MuPDF's C code, which nothing may be thrown through.
    try {
        if (listener)
            listener(QString::fromUtf8(message));
    } catch (...) {
    }
}

// A context empties only its own cache when an allocation fails, so the caches of the contexts
// alive at once (the user-interface thread's, an operation's, the page view's and the thumbnails'
// drawing, the find bar's search) must leave the budget to the work itself: each holds at most a
// thirty-second of it (MuPDF's own default, 256 MiB, once the budget reaches 8 GiB). Six full
// caches, a page drawn by the view (a quarter) and a page of the program's own work (a half) then
// still fit in the budget together.
size_t cache_limit() {
    return std::clamp<size_t>(memory_budget() / 32, 1, FZ_STORE_DEFAULT);
}

struct ThreadContext {
    fz_context* ctx = new_context();
    ThreadContext() = default;
    ~ThreadContext() { drop_context(ctx); }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;
};

} // namespace

fz_context* new_context() {
    auto* own = new (std::nothrow) ContextLocks;
    if (!own)
        return nullptr;
    const fz_locks_context locks{own, lock_mupdf, unlock_mupdf};
    fz_context* ctx = fz_new_context(budget_allocator(), &locks, cache_limit());
    if (!ctx) {
        delete own;
        return nullptr;
    }
    // MuPDF seeds its generator with the clock in seconds, so two contexts made in one second
    // draw the same numbers and anyone can replay them: the 48 bits of its state come from the
    // system instead (the multiplier and addend stay MuPDF's). What it draws (files' identifiers,
    // the initial vector of every AES string and stream) is then not predictable, though each
    // draw it writes shows its state: keys and salts never come from it (engine/aes256_keys.h).
    if (!fill_system_random(ctx->seed48, 3 * sizeof ctx->seed48[0])) {
        drop_context(ctx);
        return nullptr;
    }
    fz_set_warning_callback(ctx, pass_warning, nullptr);
    fz_set_error_callback(ctx, ignore_message, nullptr);
    return ctx;
}

void drop_context(fz_context* ctx) {
    if (!ctx)
        return;
    // The locks outlive the context, which takes them as it ends.
    auto* own = static_cast<ContextLocks*>(ctx->locks.user);
    fz_drop_context(ctx);
    delete own;
}

fz_context* context() {
    thread_local ThreadContext mine;
    if (!mine.ctx)
        throw Error("impossibile inizializzare MuPDF (memoria insufficiente)");
    return mine.ctx;
}

void throw_caught(fz_context* ctx) {
    const char* caught = fz_caught_message(ctx);
    const std::string message = caught && *caught ? caught : "errore sconosciuto di MuPDF";
    // The code tells memory and interruptions apart for sure; anything else is read from the text.
    ErrorKind kind = kind_of_engine_message(message);
    switch (fz_caught(ctx)) {
    case FZ_ERROR_MEMORY:
        kind = ErrorKind::OutOfMemory;
        break;
    case FZ_ERROR_ABORT:
    case FZ_ERROR_TRYLATER:
        kind = ErrorKind::EngineFailure;
        break;
    case FZ_ERROR_SYNTAX:
        if (kind == ErrorKind::EngineFailure)
            kind = ErrorKind::Damaged;
        break;
    default:
        break;
    }
    throw Error(message, kind);
}

void DropDocument::operator()(pdf_document* doc) const noexcept {
    pdf_drop_document(context(), doc);
}
void DropPage::operator()(fz_page* page) const noexcept {
    fz_drop_page(context(), page);
}
void DropPixmap::operator()(fz_pixmap* pixmap) const noexcept {
    fz_drop_pixmap(context(), pixmap);
}

} // namespace engine::detail

namespace engine {

void hear_engine_warnings(std::function<void(const QString&)> listener) {
    const std::lock_guard<std::mutex> hold(detail::listener_lock);
    detail::warning_listener = std::move(listener);
}

} // namespace engine

// MuPDF's JPEG 2000 and HarfBuzz glue keep the context they allocate with in one pointer for the
// whole process, set and cleared under the context's FZ_LOCK_FREETYPE: with that lock the
// context's own, two threads decoding pictures at once would allocate with each other's context,
// or with none once the other has finished. The linker sends MuPDF's calls of these entries here
// (--wrap), and they run one at a time for the whole program. No C++ object lives in these frames:
// a MuPDF error passes through them by longjmp.
namespace {
std::recursive_mutex process_wide_glue;
}

extern "C" {

fz_pixmap* __real_fz_load_jpx(fz_context* ctx, const unsigned char* data, size_t size, fz_colorspace* cs);
void __real_fz_load_jpx_info(fz_context* ctx, const unsigned char* data, size_t size, int* w, int* h,
                             int* xres, int* yres, fz_colorspace** cspace);
void __real_fz_hb_lock(fz_context* ctx);
void __real_fz_hb_unlock(fz_context* ctx);

fz_pixmap* __wrap_fz_load_jpx(fz_context* ctx, const unsigned char* data, size_t size, fz_colorspace* cs) {
    fz_pixmap* volatile pixmap = nullptr;
    process_wide_glue.lock();
    fz_try(ctx) pixmap = __real_fz_load_jpx(ctx, data, size, cs);
    fz_always(ctx) process_wide_glue.unlock();
    fz_catch(ctx) fz_rethrow(ctx);
    return pixmap;
}

// Its declaration is MuPDF's own (not installed): as image.c calls it in 1.21.
void __wrap_fz_load_jpx_info(fz_context* ctx, const unsigned char* data, size_t size, int* w, int* h,
                             int* xres, int* yres, fz_colorspace** cspace) {
    process_wide_glue.lock();
    fz_try(ctx) __real_fz_load_jpx_info(ctx, data, size, w, h, xres, yres, cspace);
    fz_always(ctx) process_wide_glue.unlock();
    fz_catch(ctx) fz_rethrow(ctx);
}

void __wrap_fz_hb_lock(fz_context* ctx) {
    process_wide_glue.lock();
    __real_fz_hb_lock(ctx);
}

void __wrap_fz_hb_unlock(fz_context* ctx) {
    __real_fz_hb_unlock(ctx);
    process_wide_glue.unlock();
}

} // extern "C"
