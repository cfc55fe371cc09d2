#include "engine/written_check.h"

#include "engine/detail/context.h"
#include "engine/detail/descriptor_stream.h"
#include "engine/detail/page_tree.h"
#include "engine/document.h"
#include "engine/error.h"
#include "engine/error_text.h"
#include "engine/replace_file.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace engine {

namespace {

std::function<void(const QString&)>& before_verify() {
    static std::function<void(const QString&)> hook;
    return hook;
}

[[noreturn]] void fail(const QString& why) {
    throw Error(QString("il file scritto non si riapre correttamente: %1").arg(why).toStdString());
}

// Opens the file open as `fd` through that descriptor, unlocks it with `password` and hands it to
// `read` (which throws Error for what it finds wrong); every failure, a password that does not
// unlock it included, becomes the check's own.
void read_unlocked(int fd, const Secret& password,
                   const std::function<void(fz_context*, pdf_document*)>& read) {
    fz_context* ctx = detail::context();
    const char* secret = password.utf8();
    bool unlocked = false;
    try {
        detail::DocumentOwner doc;
        pdf_document* raw = nullptr;
        detail::guarded(ctx,
                        [&] { raw = detail::open_pdf_taking(ctx, detail::open_descriptor_stream(ctx, fd)); });
        doc.reset(raw);
        int needs = 0;
        detail::guarded(ctx, [&] { needs = pdf_needs_password(ctx, raw); });
        int authenticated = 0;
        if (needs)
            detail::guarded(ctx, [&] { authenticated = pdf_authenticate_password(ctx, raw, secret); });
        unlocked = !needs || authenticated != 0;
        if (unlocked)
            read(ctx, raw);
    } catch (const Error& failure) {
        fail(describe(Error(failure.what(), failure.kind())));
    }
    if (!unlocked)
        fail("la password con cui è stato scritto non lo apre");
}

} // namespace

int verify_written(const QString& path, const Secret& password) {
    if (before_verify())
        before_verify()(path);
    bool unlocked = false;
    int pages = 0;
    try {
        Document doc = Document::open(path);
        unlocked = !doc.needs_password() || doc.authenticate(password);
        if (unlocked)
            pages = doc.page_count();
    } catch (const Error& failure) {
        // The file checked is often the one beside the target that the user never sees, so the
        // sentence says what is wrong without naming it (a file system's own sentence stays whole).
        if (dynamic_cast<const FileError*>(&failure))
            fail(describe(failure));
        fail(describe(Error(failure.what(), failure.kind())));
    }
    if (!unlocked)
        fail("la password con cui è stato scritto non lo apre");
    return pages;
}

int verify_written(const ReplacementFile& out, const Secret& password) {
    // The file is read through the descriptor that wrote it: a name swapped meanwhile by someone
    // else changes nothing here, and the rename that follows refuses it. It is read as a document
    // opened for the user is (unlocked, the page tree walked, the pages it really holds counted),
    // from this very descriptor rather than a second opening of it by name, which for the
    // thousands of small files of a split costs more than the reading itself.
    const QString shown = QString("/proc/self/fd/%1").arg(out.descriptor());
    if (before_verify())
        before_verify()(shown);
    size_t pages = 0;
    read_unlocked(out.descriptor(), password, [&](fz_context* ctx, pdf_document* raw) {
        pages = detail::normalize_page_tree(ctx, raw).size();
        if (pages == 0)
            throw Error("il file non contiene pagine PDF leggibili");
    });
    return int(pages);
}

namespace {

// Plain C calls only: the object `num` loaded, its stream decoded, and when it is a page its
// content streams and annotations as well.
void read_changed_object(fz_context* ctx, pdf_document* pdf, int num) {
    pdf_obj* object = pdf_load_object(ctx, pdf, num);
    fz_buffer* bytes = nullptr;
    fz_var(bytes);
    fz_try(ctx) {
        if (pdf_is_stream(ctx, object)) {
            bytes = pdf_load_stream_number(ctx, pdf, num);
            fz_drop_buffer(ctx, bytes);
            bytes = nullptr;
        }
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, object, PDF_NAME(Type)), PDF_NAME(Page))) {
            pdf_obj* contents = pdf_dict_get(ctx, object, PDF_NAME(Contents));
            const int n = pdf_is_array(ctx, contents) ? pdf_array_len(ctx, contents) : 1;
            for (int i = 0; i < n; ++i) {
                pdf_obj* part = pdf_is_array(ctx, contents) ? pdf_array_get(ctx, contents, i) : contents;
                if (pdf_is_stream(ctx, part)) {
                    bytes = pdf_load_stream(ctx, part);
                    fz_drop_buffer(ctx, bytes);
                    bytes = nullptr;
                }
            }
            pdf_obj* annots = pdf_dict_get(ctx, object, PDF_NAME(Annots));
            for (int i = 0; i < pdf_array_len(ctx, annots); ++i)
                pdf_resolve_indirect(ctx, pdf_array_get(ctx, annots, i));
        }
    }
    fz_always(ctx) {
        fz_drop_buffer(ctx, bytes);
        pdf_drop_obj(ctx, object);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

} // namespace

namespace {

// verify_update's reading of the file open as `fd`.
void verify_update_of(int fd, const Secret& password) {
    read_unlocked(fd, password, [](fz_context* ctx, pdf_document* raw) {
        // The newest section is the update: the objects it lists, as this file reads them.
        std::vector<int> changed;
        if (raw->num_xref_sections > 0)
            for (const pdf_xref_subsec* sub = raw->xref_sections[0].subsec; sub; sub = sub->next)
                for (int i = 0; i < sub->len; ++i)
                    if (sub->table[i].type == 'n' || sub->table[i].type == 'o')
                        changed.push_back(sub->start + i);
        int pages = 0;
        detail::guarded(ctx, [&] { pages = pdf_count_pages(ctx, raw); });
        for (const int num : changed) {
            if (num <= 0)
                continue;
            detail::guarded(ctx, [&] { read_changed_object(ctx, raw, num); });
        }
        if (raw->repair_attempted)
            throw Error("la sua tabella dei riferimenti è danneggiata");
        if (pages <= 0)
            throw Error("il file non contiene pagine PDF leggibili");
    });
}

// True when the open file `fd` holds every byte of the open file `base` first, and more.
bool extends(int fd, int base) {
    struct stat mine {
    }, theirs{};
    if (::fstat(fd, &mine) != 0 || ::fstat(base, &theirs) != 0 || mine.st_size <= theirs.st_size)
        return false;
    std::vector<char> a(1 << 20), b(1 << 20);
    for (off_t at = 0; at < theirs.st_size;) {
        const size_t want = size_t(std::min<off_t>(off_t(a.size()), theirs.st_size - at));
        if (::pread(fd, a.data(), want, at) != ssize_t(want) ||
            ::pread(base, b.data(), want, at) != ssize_t(want))
            return false;
        if (std::memcmp(a.data(), b.data(), want) != 0)
            return false;
        at += off_t(want);
    }
    return true;
}

struct OpenFile {
    int fd = -1;
    explicit OpenFile(const QString& path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

} // namespace

void verify_update(const ReplacementFile& out, const Secret& password) {
    const QString shown = QString("/proc/self/fd/%1").arg(out.descriptor());
    if (before_verify())
        before_verify()(shown);
    verify_update_of(out.descriptor(), password);
}

void verify_written_after(const QString& path, const QString& base, const Secret& password) {
    {
        const OpenFile file(path);
        const OpenFile earlier(base);
        if (file.fd >= 0 && earlier.fd >= 0 && extends(file.fd, earlier.fd)) {
            if (before_verify())
                before_verify()(path);
            verify_update_of(file.fd, password);
            return;
        }
    }
    verify_written(path, password);
}

void testing::set_before_verify(std::function<void(const QString& path)> hook) {
    before_verify() = std::move(hook);
}

} // namespace engine
