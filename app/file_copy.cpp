#include "app/file_copy.h"

#include "engine/file_failure.h"
#include "engine/replace_file.h"
#include "engine/work_progress.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

using engine::FileAction;

bool same_file(const QString& a, const QString& b) {
    const QString left = QFileInfo(a).canonicalFilePath();
    return !left.isEmpty() && left == QFileInfo(b).canonicalFilePath();
}

// The toolkit's file classes give a text and a coarse code; errno, read right after the failing
// call, still holds the system's reason where the system sets one.
[[noreturn]] void fail(FileAction action, const QString& path, const QFileDevice& file, int saved_errno) {
    // The toolkit files a write that ran out of room under ResourceError.
    if (action == FileAction::Write && file.error() == QFileDevice::ResourceError)
        throw engine::FileError(engine::file_failure_text(action, path, engine::ErrorKind::DiskFull,
                                                          saved_errno != 0
                                                              ? engine::system_reason(saved_errno)
                                                              : engine::system_reason(ENOSPC))
                                    .toStdString(),
                                engine::ErrorKind::DiskFull);
    engine::throw_file_failure(action, path, saved_errno, file.errorString());
}

} // namespace

void copy_file_safely(const QString& source, const QString& target) {
    if (same_file(source, target))
        throw std::runtime_error(QString("il file scelto è il documento mostrato: scegli un altro nome (%1)")
                                     .arg(target)
                                     .toStdString());

    QFile in(source);
    errno = 0;
    if (!in.open(QIODevice::ReadOnly))
        fail(FileAction::Read, source, in, errno);

    // Through the same replacement as every other output: a link at the target is followed, the
    // replaced file keeps its permissions, and the bytes are synced before they take its place.
    engine::ReplacementFile out(target);
    QFile file;
    errno = 0;
    if (!file.open(out.descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        fail(FileAction::Write, target, file, errno);

    // The kernel copies between the files itself (sharing the blocks where the file system can),
    // a piece at a time so that "Annulla" is seen between pieces; where it cannot, through memory
    // from where it stopped.
    const engine::WorkProgress& work = engine::WorkScope::current();
    constexpr size_t piece = 16 << 20;
    loff_t done = 0;
    bool by_kernel = true;
    while (true) {
        work.check();
        loff_t from = done, to = done;
        errno = 0;
        const ssize_t copied = copy_file_range(in.handle(), &from, out.descriptor(), &to, piece, 0);
        if (copied == 0)
            break;
        if (copied > 0) {
            done += copied;
            continue;
        }
        const int reason = errno;
        // Across file systems on older kernels, or files the kernel cannot copy between.
        if (reason == EXDEV || reason == EINVAL || reason == ENOSYS || reason == EOPNOTSUPP ||
            reason == EBADF) {
            by_kernel = false;
            break;
        }
        if (reason == ENOSPC || reason == EDQUOT || reason == EFBIG)
            engine::throw_file_failure(FileAction::Write, target, reason, {});
        engine::throw_file_failure(FileAction::Read, source, reason, {});
    }
    if (!by_kernel) {
        constexpr qint64 chunk = 1 << 20;
        if (!in.seek(done) || !file.seek(done))
            fail(FileAction::Read, source, in, errno);
        while (!in.atEnd()) {
            work.check();
            errno = 0;
            const QByteArray bytes = in.read(chunk);
            if (bytes.isEmpty() && in.error() != QFileDevice::NoError)
                fail(FileAction::Read, source, in, errno);
            errno = 0;
            if (file.write(bytes) != bytes.size())
                fail(FileAction::Write, target, file, errno);
        }
    }
    // Nothing replaces the target unless every byte was written and flushed.
    errno = 0;
    if (!file.flush())
        fail(FileAction::Write, target, file, errno);
    out.commit();
}
