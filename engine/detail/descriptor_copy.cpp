#include "engine/detail/descriptor_copy.h"

#include "engine/file_failure.h"
#include "engine/work_progress.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace engine::detail {

namespace {

[[noreturn]] void fail(FileAction action, const QString& name, int reason) {
    throw_file_failure(action, name, std::error_code(reason, std::generic_category()));
}

// Reasons copy_file_range gives for a pair of files it cannot copy between, rather than a failure
// of either file.
bool kernel_cannot(int reason) {
    return reason == EXDEV || reason == EINVAL || reason == ENOSYS || reason == EOPNOTSUPP || reason == EBADF;
}

bool out_of_room(int reason) {
    return reason == ENOSPC || reason == EDQUOT || reason == EFBIG;
}

} // namespace

void copy_descriptor(int from, const QString& from_name, int to, const QString& to_name) {
    const WorkProgress& work = WorkScope::current();
    struct stat st {};
    if (::fstat(from, &st) != 0)
        fail(FileAction::Read, from_name, errno);
    const off_t size = st.st_size;
    work.check();
    // A reflink costs nothing whatever the size, where the file system has them (Btrfs, XFS).
    if (::ioctl(to, FICLONE, from) == 0)
        return;
    // Pieces small enough that "Annulla" is seen soon after it is pressed.
    constexpr size_t PIECE = 16 << 20;
    off_t done = 0;
    while (done < size) {
        work.check();
        loff_t in_at = done, out_at = done;
        const ssize_t copied = ::copy_file_range(from, &in_at, to, &out_at, PIECE, 0);
        if (copied > 0) {
            done += copied;
            continue;
        }
        if (copied == 0)
            break;
        const int reason = errno;
        if (reason == EINTR)
            continue;
        if (kernel_cannot(reason))
            break;
        fail(out_of_room(reason) ? FileAction::Write : FileAction::Read,
             out_of_room(reason) ? to_name : from_name, reason);
    }
    std::vector<char> buffer;
    while (done < size) {
        work.check();
        if (buffer.empty())
            buffer.resize(1 << 20);
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(FileAction::Read, from_name, errno);
        if (n == 0)
            break; // the file got shorter meanwhile: what it holds now is what is copied
        ssize_t put = 0;
        while (put < n) {
            const ssize_t w = ::pwrite(to, buffer.data() + put, size_t(n - put), done + put);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                fail(FileAction::Write, to_name, w == 0 ? ENOSPC : errno);
            put += w;
        }
        done += n;
    }
}

} // namespace engine::detail
