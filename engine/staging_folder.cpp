#include "engine/staging_folder.h"

#include "engine/file_failure.h"
#include "engine/part_journal.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace engine {

namespace {

// Unlinks every entry of the folder open as `dir` but folders (this program puts none there, and
// one someone else put is not emptied blindly).
void empty_folder(int dir) {
    const int listed = ::dup(dir);
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!entries) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    // The names first: unlinking while the listing goes on could make it skip some.
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(entries))
        if (entry->d_type != DT_DIR && std::strcmp(entry->d_name, ".") != 0 &&
            std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(entries);
    for (const QByteArray& name : names)
        ::unlinkat(dir, name.constData(), 0);
}

// Removes the empty folder `path` when it is still the folder of that device and inode.
void remove_if_same_folder(const QString& path, dev_t device, ino_t inode) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == device &&
        st.st_ino == inode)
        ::rmdir(name.constData());
}

} // namespace

StagingFolder::StagingFolder(const QString& folder) {
    QByteArray name = QFile::encodeName(QDir(folder).absoluteFilePath(".zelkora-parts-XXXXXX"));
    if (!::mkdtemp(name.data()))
        throw_file_failure(FileAction::Write, folder, std::error_code(errno, std::generic_category()));
    path_ = QFile::decodeName(name);
    fd_ = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        const int saved_errno = errno;
        if (fd_ >= 0)
            ::close(fd_);
        ::rmdir(name.constData());
        throw_file_failure(FileAction::Write, folder, std::error_code(saved_errno, std::generic_category()));
    }
    detail::record_staging(path_, st.st_dev, st.st_ino);
}

StagingFolder::~StagingFolder() {
    struct stat st;
    if (::fstat(fd_, &st) == 0) {
        empty_folder(fd_);
        remove_if_same_folder(path_, st.st_dev, st.st_ino);
        detail::record_staging_gone(path_);
    }
    ::close(fd_);
}

namespace detail {

void remove_staging_folder(const QString& path, dev_t device, ino_t inode) {
    const int dir =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (dir < 0)
        return;
    struct stat st;
    if (::fstat(dir, &st) == 0 && st.st_dev == device && st.st_ino == inode) {
        empty_folder(dir);
        remove_if_same_folder(path, device, inode);
    }
    ::close(dir);
}

} // namespace detail

} // namespace engine
