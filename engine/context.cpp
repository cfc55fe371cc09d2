#include "engine/context.h"

#include "engine/budget_allocator.h"
#include "engine/error.h"

#include <mupdf/pdf.h>

#include <mutex>

namespace engine::detail {
namespace {

// The page view draws on a thread of its own through a clone of this context, and MuPDF shares
// its caches between clones only under locks the program provides.
std::mutex mupdf_locks[FZ_LOCK_MAX];
void lock_mupdf(void*, int lock) {
    mupdf_locks[lock].lock();
}
void unlock_mupdf(void*, int lock) {
    mupdf_locks[lock].unlock();
}
const fz_locks_context LOCKS{nullptr, lock_mupdf, unlock_mupdf};

// MuPDF prints warnings and errors to stderr by default; the program reports failures through its
// own boxes and logs nothing, so both callbacks stay silent.
void ignore_message(void*, const char*) {}

struct ContextOwner {
    fz_context* ctx = nullptr;
    ContextOwner() {
        // Clones share the allocator, so every thread's MuPDF work counts against one budget.
        ctx = fz_new_context(budget_allocator(), &LOCKS, FZ_STORE_DEFAULT);
        if (ctx) {
            fz_set_warning_callback(ctx, ignore_message, nullptr);
            fz_set_error_callback(ctx, ignore_message, nullptr);
        }
    }
    ~ContextOwner() { fz_drop_context(ctx); }
    ContextOwner(const ContextOwner&) = delete;
    ContextOwner& operator=(const ContextOwner&) = delete;
};

// The program's context is never used for work: each thread that calls into the engine works
// through a clone of its own, so documents can be opened, changed and saved on any thread while
// the caches stay shared. Clones are taken one at a time, since cloning reads the program's
// context.
fz_context* program_context() {
    static ContextOwner owner;
    return owner.ctx;
}
std::mutex cloning;

struct ThreadContext {
    fz_context* ctx = nullptr;
    ThreadContext() {
        const std::lock_guard<std::mutex> one_at_a_time(cloning);
        if (fz_context* root = program_context())
            ctx = fz_clone_context(root);
        if (ctx) {
            fz_set_warning_callback(ctx, ignore_message, nullptr);
            fz_set_error_callback(ctx, ignore_message, nullptr);
        }
    }
    ~ThreadContext() { fz_drop_context(ctx); }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;
};

} // namespace

fz_context* context() {
    // The program's context is made before any thread's clone, so it is destroyed after them all.
    program_context();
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
