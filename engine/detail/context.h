#pragma once
// Private to engine/: the MuPDF context and the bridge from MuPDF's setjmp errors to C++ exceptions.

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <memory>

namespace engine::detail {

// The calling thread's MuPDF context, made on the thread's first call and dropped when the
// thread ends. Every MuPDF object made through it belongs to that thread and is used and dropped
// there, never under another context. Contexts share nothing but the allocator (one memory budget)
// and the locks: each has caches of its own, since MuPDF's cache keys hold objects of their
// documents and a lookup compares them with every key it holds, so a cache shared between threads
// would let one thread read a document that another thread is dropping.
fz_context* context();

// A new context like every thread's, for a session that is made on one thread and then works on
// another (the page view's drawing, the find bar's search): its owner drops it with
// drop_context once the session's objects are dropped. Null when memory is short.
fz_context* new_context();
// Drops a context of new_context() and its locks; null is nothing.
void drop_context(fz_context* ctx);

// Throws engine::Error with the message of the MuPDF error that was just caught.
[[noreturn]] void throw_caught(fz_context* ctx);

// Runs a few plain MuPDF calls under fz_try and turns a MuPDF error into engine::Error.
// The callable runs between setjmp and longjmp: it must not throw, return out of the caller,
// or own anything with a destructor; results go into variables declared outside it.
template <typename Calls> void guarded(fz_context* ctx, Calls&& calls) {
    bool failed = false;
    fz_try(ctx) {
        calls();
    }
    fz_catch(ctx) {
        failed = true;
    }
    if (failed)
        throw_caught(ctx);
}

// Owners: each MuPDF reference is held by exactly one of these and dropped on every path.
struct DropDocument {
    void operator()(pdf_document* doc) const noexcept;
};
struct DropPage {
    void operator()(fz_page* page) const noexcept;
};
struct DropPixmap {
    void operator()(fz_pixmap* pixmap) const noexcept;
};
using DocumentOwner = std::unique_ptr<pdf_document, DropDocument>;
using PageOwner = std::unique_ptr<fz_page, DropPage>;
using PixmapOwner = std::unique_ptr<fz_pixmap, DropPixmap>;

} // namespace engine::detail
