#include "engine/detail/descriptor_output.h"

#include "engine/detail/descriptor_stream.h"
#include "engine/error.h"
#include "engine/file_failure.h"
#include "engine/replace_file.h"
#include "engine/work_progress.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace engine::detail {

namespace {

struct Descriptor {
    int fd = -1;
    // Where the next byte goes: MuPDF asks for it before every object it writes, and asking the
    // system each time costs a call per object.
    int64_t at = 0;
    // errno of the system call that failed, so that the failure is worded by its kind rather than
    // by MuPDF's text.
    int failure = 0;
    // The work of the writing thread: a long document's write, which MuPDF cannot be asked to
    // stop, stops at its next buffer once "Annulla" was pressed.
    const WorkProgress* work = nullptr;
    bool stopped = false;
};

[[noreturn]] void throw_system(fz_context* ctx, Descriptor* d, const char* what) {
    d->failure = errno;
    fz_throw(ctx, FZ_ERROR_GENERIC, "%s: %s", what, std::strerror(d->failure));
}

void write_bytes(fz_context* ctx, void* state, const void* data, size_t n) {
    auto* d = static_cast<Descriptor*>(state);
    if (d->work->cancelled()) {
        d->stopped = true;
        fz_throw(ctx, FZ_ERROR_ABORT, "write cancelled");
    }
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t written = ::write(d->fd, p, n);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            throw_system(ctx, d, "cannot write");
        }
        p += written;
        n -= size_t(written);
        d->at += written;
    }
}

void seek(fz_context* ctx, void* state, int64_t offset, int whence) {
    auto* d = static_cast<Descriptor*>(state);
    const off_t at = ::lseek(d->fd, off_t(offset), whence);
    if (at < 0)
        throw_system(ctx, d, "cannot seek");
    d->at = int64_t(at);
}

int64_t tell(fz_context*, void* state) {
    return static_cast<Descriptor*>(state)->at;
}

void truncate_here(fz_context* ctx, void* state) {
    auto* d = static_cast<Descriptor*>(state);
    if (::ftruncate(d->fd, off_t(d->at)) != 0)
        throw_system(ctx, d, "cannot truncate");
}

// What was written so far, read back through the same descriptor: a signature's digest is made
// over the file as written.
fz_stream* written_so_far(fz_context* ctx, void* state) {
    return open_descriptor_stream(ctx, static_cast<Descriptor*>(state)->fd);
}

struct DropOutput {
    fz_context* ctx;
    void operator()(fz_output* out) const noexcept { fz_drop_output(ctx, out); }
};

} // namespace

void write_through(fz_context* ctx, ReplacementFile& out, const std::function<void(fz_output*)>& write) {
    Descriptor descriptor{out.descriptor()};
    descriptor.work = &WorkScope::current();
    // Wherever the caller left it (at the start of a new or restarted file).
    const off_t start = ::lseek(descriptor.fd, 0, SEEK_CUR);
    if (start < 0)
        throw_file_failure(FileAction::Write, out.target(), std::error_code(errno, std::generic_category()));
    descriptor.at = int64_t(start);
    Descriptor* state = &descriptor;
    fz_output* raw = nullptr;
    guarded(ctx, [&] {
        raw = fz_new_output(ctx, 64 * 1024, state, write_bytes, nullptr, nullptr);
        raw->seek = seek;
        raw->tell = tell;
        raw->truncate = truncate_here;
        raw->as_stream = written_so_far;
    });
    const std::unique_ptr<fz_output, DropOutput> output(raw, DropOutput{ctx});
    try {
        guarded(ctx, [&] {
            write(raw);
            fz_close_output(ctx, raw);
        });
        // A write cancelled after its last buffer went out is not read back or kept either.
        descriptor.work->check();
    } catch (Error& failure) {
        if (descriptor.stopped)
            throw Cancelled();
        if (descriptor.failure != 0)
            throw_file_failure(FileAction::Write, out.target(),
                               std::error_code(descriptor.failure, std::generic_category()));
        // A disk that fills up or goes away concerns the target, not the new file beside it that
        // the user never sees.
        if (is_file_system_failure(failure.kind()))
            failure.set_file(out.target().toStdString());
        throw;
    }
}

} // namespace engine::detail
