#include "engine/detail/descriptor_stream.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace engine::detail {

namespace {

// Large enough that a page file of a split is one read, small enough to cost nothing per stream.
constexpr size_t BUFFER_SIZE = 64 * 1024;

struct Reader {
    int fd = -1;
    bool owned = false;
    // The file offset of buffer[0]; the buffer holds the bytes up to the stream's wp, and
    // stm->pos is always the offset just past them.
    int64_t start = 0;
    unsigned char buffer[BUFFER_SIZE];
};

[[noreturn]] void throw_system(fz_context* ctx, const char* what) {
    fz_throw(ctx, FZ_ERROR_GENERIC, "%s: %s", what, std::strerror(errno));
}

int next(fz_context* ctx, fz_stream* stm, size_t) {
    auto* reader = static_cast<Reader*>(stm->state);
    ssize_t n = 0;
    do
        n = ::pread(reader->fd, reader->buffer, BUFFER_SIZE, off_t(stm->pos));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        throw_system(ctx, "read error");
    reader->start = stm->pos;
    stm->rp = reader->buffer;
    stm->wp = reader->buffer + n;
    stm->pos += n;
    if (n == 0)
        return EOF;
    return *stm->rp++;
}

void seek(fz_context* ctx, fz_stream* stm, int64_t offset, int whence) {
    auto* reader = static_cast<Reader*>(stm->state);
    int64_t target = offset;
    if (whence == SEEK_CUR) {
        target += stm->pos - (stm->wp - stm->rp);
    } else if (whence == SEEK_END) {
        struct stat st;
        if (::fstat(reader->fd, &st) != 0)
            throw_system(ctx, "cannot seek");
        target += int64_t(st.st_size);
    }
    if (target < 0) {
        errno = EINVAL;
        throw_system(ctx, "cannot seek");
    }
    // Inside what was read last: the bytes stay, only the reading point moves.
    if (stm->wp && target >= reader->start && target <= stm->pos) {
        stm->rp = reader->buffer + (target - reader->start);
        return;
    }
    reader->start = target;
    stm->rp = stm->wp = reader->buffer;
    stm->pos = target;
}

void drop(fz_context* ctx, void* state) {
    auto* reader = static_cast<Reader*>(state);
    if (reader->owned)
        ::close(reader->fd);
    fz_free(ctx, state);
}

fz_stream* new_stream(fz_context* ctx, int fd, bool owned) {
    Reader* reader = nullptr;
    fz_var(reader);
    fz_try(ctx) {
        reader = static_cast<Reader*>(fz_malloc(ctx, sizeof(Reader)));
    }
    fz_catch(ctx) {
        if (owned)
            ::close(fd);
        fz_rethrow(ctx);
    }
    reader->fd = fd;
    reader->owned = owned;
    reader->start = 0;
    // Drops the reader itself, closing what it owns, when the stream cannot be made.
    fz_stream* stm = fz_new_stream(ctx, reader, next, drop);
    stm->seek = seek;
    return stm;
}

} // namespace

fz_stream* open_descriptor_stream(fz_context* ctx, int fd) {
    return new_stream(ctx, fd, false);
}

fz_stream* adopt_descriptor_stream(fz_context* ctx, int fd) {
    return new_stream(ctx, fd, true);
}

int descriptor_of(fz_stream* stream) {
    if (!stream || stream->next != next)
        return -1;
    return static_cast<Reader*>(stream->state)->fd;
}

pdf_document* open_pdf_taking(fz_context* ctx, fz_stream* stream) {
    pdf_document* doc = nullptr;
    fz_var(doc);
    fz_try(ctx) {
        doc = pdf_open_document_with_stream(ctx, stream);
    }
    fz_always(ctx) {
        fz_drop_stream(ctx, stream);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return doc;
}

} // namespace engine::detail
