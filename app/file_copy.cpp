#include "app/file_copy.h"

#include "engine/file_failure.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <stdexcept>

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
        throw engine::FileError(
            engine::file_failure_text(action, path, engine::ErrorKind::DiskFull, file.errorString())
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

    QSaveFile out(target);
    errno = 0;
    if (!out.open(QIODevice::WriteOnly))
        fail(FileAction::Write, target, out, errno);

    constexpr qint64 chunk = 1 << 20;
    while (!in.atEnd()) {
        errno = 0;
        const QByteArray bytes = in.read(chunk);
        if (bytes.isEmpty() && in.error() != QFileDevice::NoError)
            fail(FileAction::Read, source, in, errno);
        errno = 0;
        if (out.write(bytes) != bytes.size())
            fail(FileAction::Write, target, out, errno);
    }
    // Nothing replaces the target unless every byte was written and flushed.
    errno = 0;
    if (!out.commit())
        fail(FileAction::Write, target, out, errno);
}
