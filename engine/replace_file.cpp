#include "engine/replace_file.h"
#include "engine/work_progress.h"

#include "engine/error.h"
#include "engine/file_failure.h"
#include "engine/part_journal.h"
#include "engine/staging_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace engine {

void (*detail::after_replacement_created)(const QString&) = nullptr;
void (*detail::after_grouped_rename)(size_t) = nullptr;

namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int MAX_LINKS = 40;

[[noreturn]] void fail(const QString& target, int saved_errno) {
    throw_file_failure(FileAction::Write, target, std::error_code(saved_errno, std::generic_category()));
}

// The file a target stands for: the target itself, or where its chain of symbolic links ends,
// which may not exist yet (a link to a file still to be written). Only the links are read, so
// nothing is created or opened here.
QString followed(const QString& target) {
    QString path = QFileInfo(target).absoluteFilePath();
    for (int i = 0; i < MAX_LINKS; ++i) {
        const QByteArray name = QFile::encodeName(path);
        struct stat st;
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        QByteArray link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(name.constData(), link.data(), size_t(link.size()));
        if (length < 0 || length >= link.size())
            fail(target, length < 0 ? errno : ENAMETOOLONG);
        link.truncate(length);
        const QString next = QFile::decodeName(link);
        path =
            QDir::cleanPath(QDir::isAbsolutePath(next) ? next : QFileInfo(path).absolutePath() + "/" + next);
    }
    fail(target, ELOOP);
}

QByteArray random_name(const char* ending) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = ".zelkora-";
    for (int i = 0; i < 6; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return name + ending;
}

QByteArray random_part_name() {
    return random_name(".part");
}

// The process's umask, read where the system shows it, so that nothing changes it even for a
// moment (another thread creating a file then would get the wrong permissions). Where it is not
// shown (Linux before 4.7), it is set and put back at once.
mode_t read_umask() {
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// The umask a HeldUmask of this thread read, if one lives.
thread_local const mode_t* held_umask = nullptr;

mode_t current_umask() {
    return held_umask ? *held_umask : read_umask();
}

bool same_inode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

HeldUmask::HeldUmask() : mask_(read_umask()), outer_(held_umask) {
    held_umask = &mask_;
}

HeldUmask::~HeldUmask() {
    held_umask = outer_;
}

ReplacementFile::ReplacementFile(const QString& target) : ReplacementFile(target, nullptr) {}

ReplacementFile::ReplacementFile(const QString& target, const StagingFolder& staging)
    : ReplacementFile(target, &staging) {}

ReplacementFile::ReplacementFile(const QString& target, const StagingFolder* staging)
    : target_(target), final_(followed(target)) {
    const QFileInfo info(final_);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray base = QFile::encodeName(info.fileName());
    if (base.isEmpty())
        fail(target_, EISDIR);
    folder_.fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0)
        fail(target_, errno);

    // The name is asked about before anything is written: a name the file system refuses shows as
    // such now, not as a failed rename at the end of the work.
    struct stat old;
    if (::fstatat(folder_, base.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(old.st_mode))
            fail(target_, EISDIR);
        // A device or a pipe would be replaced by a plain file, not written to.
        if (!S_ISREG(old.st_mode))
            throw FileError(file_failure_text(FileAction::Write, target_, ErrorKind::FileSystemFailure,
                                              "non è un file ordinario")
                                .toStdString(),
                            ErrorKind::FileSystemFailure);
        // The folder would allow the rename over a file the user may not write, but that file was
        // made read-only for a reason: it is refused as writing into it would be.
        if (::faccessat(folder_, base.constData(), W_OK, AT_EACCESS) != 0)
            fail(target_, errno);
        replaces_file_ = true;
    } else if (errno != ENOENT) {
        fail(target_, errno);
    }

    // Private from the first moment: permissions are checked only when a file is opened, so a
    // reader who got in while it was open to others would keep reading everything written later.
    // A rename cannot cross file systems: a target that is a link to another one is written
    // beside the file it stands for.
    QByteArray made_in = folder;
    struct stat here;
    struct stat there;
    if (staging && ::fstat(folder_, &here) == 0 && ::fstat(staging->descriptor(), &there) == 0 &&
        here.st_dev == there.st_dev) {
        part_folder_.fd = ::dup(staging->descriptor());
        staged_ = part_folder_ >= 0;
        if (staged_)
            made_in = QFile::encodeName(staging->path());
    }
    QByteArray part;
    for (int attempt = 0; fd_ < 0; ++attempt) {
        part = random_part_name();
        fd_.fd = ::openat(part_folder(), part.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
        if (fd_ < 0 && (errno != EEXIST || attempt == 100))
            fail(target_, errno);
    }
    path_ = QFile::decodeName(made_in + "/" + part);
    // Recorded at once, so that a run killed from here on leaves a file the next start removes.
    struct stat made;
    if (::fstat(fd_, &made) == 0)
        detail::record_part(path_, made.st_dev, made.st_ino);
    new_mode_ = 0666 & ~current_umask();
    if (detail::after_replacement_created)
        detail::after_replacement_created(path_);
}

ReplacementFile::Descriptor::~Descriptor() {
    if (fd >= 0)
        ::close(fd);
}

ReplacementFile::~ReplacementFile() {
    if (committed_)
        return;
    if (set_aside_ && !take_back())
        return;
    // Only our own file goes: a name someone swapped stays as they left it.
    struct stat mine;
    struct stat there;
    const QByteArray part = QFile::encodeName(QFileInfo(path_).fileName());
    if (::fstat(fd_, &mine) == 0 &&
        ::fstatat(part_folder(), part.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        same_inode(mine, there) && ::unlinkat(part_folder(), part.constData(), 0) == 0)
        detail::record_part_gone(path_);
}

qint64 ReplacementFile::size() const {
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        fail(target_, errno);
    return qint64(st.st_size);
}

void ReplacementFile::restart() {
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
        fail(target_, errno);
}

void ReplacementFile::set_aside() {
    // Not synced here: commit_together syncs every file set aside at once before any is renamed.
    struct stat mine;
    if (::fstat(fd_, &mine) != 0)
        fail(target_, errno);
    device_ = mine.st_dev;
    inode_ = mine.st_ino;
    ::close(fd_.fd);
    fd_.fd = -1;
    ::close(folder_.fd);
    folder_.fd = -1;
    ::close(part_folder_.fd);
    part_folder_.fd = -1;
    set_aside_ = true;
}

bool ReplacementFile::take_back() {
    const QByteArray folder = QFile::encodeName(QFileInfo(final_).absolutePath());
    const QByteArray part = QFile::encodeName(QFileInfo(path_).fileName());
    folder_.fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0)
        return false;
    if (staged_) {
        part_folder_.fd = ::open(QFile::encodeName(QFileInfo(path_).absolutePath()).constData(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (part_folder_ < 0)
            return false;
    }
    fd_.fd = ::openat(part_folder(), part.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat mine;
    if (fd_ < 0 || ::fstat(fd_, &mine) != 0 || mine.st_dev != device_ || mine.st_ino != inode_) {
        ::close(fd_.fd);
        fd_.fd = -1;
        return false;
    }
    set_aside_ = false;
    return true;
}

void ReplacementFile::commit() {
    // Work cancelled while its last write ran on leaves the target as it was; the new file goes
    // with this object.
    WorkScope::current().check();
    rename_into_place(true);
    detail::record_part_gone(path_);
    // The rename is done and cannot be taken back, so a folder that cannot be synced (some network
    // and special file systems refuse) is no failure of the save.
    ::fsync(folder_);
    release();
}

detail::GroupedRename ReplacementFile::planned_rename() const {
    detail::GroupedRename plan;
    plan.part = path_;
    plan.target = final_;
    plan.part_device = device_;
    plan.part_inode = inode_;
    struct stat st;
    if (!set_aside_ && ::fstat(fd_, &st) == 0) {
        plan.part_device = st.st_dev;
        plan.part_inode = st.st_ino;
    }
    if (::lstat(QFile::encodeName(final_).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        plan.replaces = true;
        plan.kept = QFileInfo(final_).absolutePath() + "/" + QFile::decodeName(random_name(".kept"));
        plan.old_device = st.st_dev;
        plan.old_inode = st.st_ino;
    }
    return plan;
}

void ReplacementFile::commit_together(const std::vector<std::unique_ptr<ReplacementFile>>& files) {
    WorkScope::current().check();
    if (files.empty())
        return;
    ReplacementFile& first = *files.front();
    if (first.set_aside_ && !first.take_back())
        first.fail_swapped();

    // All the files take their names, or none: each file a name replaces stays under a second
    // name beside it (a hard link) until the last rename is done, and the journal names them all
    // before the first, so a failure here, or the next start after a kill, puts every name back.
    std::vector<detail::GroupedRename> group;
    group.reserve(files.size());
    for (const auto& file : files)
        group.push_back(file->planned_rename());
    const quint64 number = detail::record_group(group);
    // Renames alone, the last renamed first, so that "Annulla" among thousands of files is
    // quick: each new file goes back to its name beside its target (or in its staging folder)
    // and is removed with its object, as a file never renamed is.
    const auto undo = [&] {
        // The folders open once for all the files that share them (a split's all do).
        struct Folder {
            QString path;
            int fd = -1;
            ~Folder() {
                if (fd >= 0)
                    ::close(fd);
            }
            int at(const QString& file) {
                const QString wanted = file.left(file.lastIndexOf('/'));
                if (wanted != path || fd < 0) {
                    if (fd >= 0)
                        ::close(fd);
                    path = wanted;
                    fd = ::open(QFile::encodeName(wanted).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                }
                return fd >= 0 ? fd : AT_FDCWD;
            }
        } target_folder, part_folder;
        for (size_t i = files.size(); i-- > 0;) {
            ReplacementFile& file = *files[i];
            if (!file.committed_)
                continue;
            bool put_back = false;
            if (file.linked_) {
                // Its name in the staging folder is still there: the one in the target's place goes.
                const int folder = target_folder.at(group[i].target);
                const QByteArray name =
                    QFile::encodeName(folder == AT_FDCWD ? file.final_ : QFileInfo(file.final_).fileName());
                struct stat there;
                put_back = ::fstatat(folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                           there.st_dev == group[i].part_device && there.st_ino == group[i].part_inode &&
                           ::unlinkat(folder, name.constData(), 0) == 0;
            } else {
                put_back = detail::put_back_grouped_rename(group[i], target_folder.at(group[i].target),
                                                           part_folder.at(group[i].part));
            }
            if (put_back) {
                file.release();
                file.committed_ = false;
                file.set_aside_ = true;
                file.device_ = group[i].part_device;
                file.inode_ = group[i].part_inode;
            }
        }
        for (const detail::GroupedRename& file : group)
            detail::drop_kept(file);
        detail::record_group_undone(number);
    };
    for (detail::GroupedRename& file : group)
        if (file.replaces)
            // A file system without hard links keeps nothing aside: the renames are then one by
            // one, as far as it allows.
            file.kept_made = ::link(QFile::encodeName(file.target).constData(),
                                    QFile::encodeName(file.kept).constData()) == 0;

    // One sync of the file system for all of them (a split of thousands of pages would otherwise
    // wait for the disk thousands of times), then the renames, then one sync of the folder: after
    // a power cut each replaced file holds its old bytes or its new ones, never an empty file.
    // Files that replace nothing risk nothing of the user's: they are not waited for.
    const bool replaces =
        std::any_of(files.begin(), files.end(), [](const auto& f) { return f->replaces_file_; }) ||
        std::any_of(group.begin(), group.end(), [](const auto& f) { return f.replaces; });
    if (replaces && ::syncfs(first.fd_) != 0) {
        const int saved_errno = errno;
        undo();
        fail(first.target_, saved_errno);
    }
    try {
        size_t renamed = 0;
        if (detail::after_grouped_rename)
            detail::after_grouped_rename(renamed);
        const WorkProgress& work = WorkScope::current();
        for (const auto& file : files) {
            // "Annulla" while thousands of files take their names puts back those renamed so far.
            work.check();
            file->rename_into_place(false, true);
            if (detail::after_grouped_rename)
                detail::after_grouped_rename(++renamed);
            if (file != files.back())
                file->release();
        }
        // The folder is synced before the group counts as done, so that "Annulla" pressed
        // while the disk takes the last names still puts every name back.
        ::fsync(files.back()->folder_);
        work.check();
    } catch (...) {
        undo();
        throw;
    }
    // The group's end says as well that its new files have their names: no line for each.
    detail::record_group_done(number);
    for (const detail::GroupedRename& file : group)
        detail::drop_kept(file);
    files.back()->release();
}

void ReplacementFile::release() {
    // Nothing more is done with them: files committed together do not hold descriptors until the
    // last is renamed. Each is looked at first: thousands of files put back after "Annulla" have
    // let go of theirs already.
    for (Descriptor* held : {&fd_, &folder_, &part_folder_})
        if (held->fd >= 0) {
            ::close(held->fd);
            held->fd = -1;
        }
}

void ReplacementFile::fail_swapped() const {
    throw FileError(file_failure_text(FileAction::Write, target_, ErrorKind::FileSystemFailure,
                                      QString("il file nuovo %1 è stato sostituito da altri prima di "
                                              "prendere il posto del file")
                                          .arg(path_))
                        .toStdString(),
                    ErrorKind::FileSystemFailure);
}

void ReplacementFile::rename_into_place(bool sync, bool may_link) {
    const QByteArray part = QFile::encodeName(QFileInfo(path_).fileName());
    const QByteArray base = QFile::encodeName(QFileInfo(final_).fileName());
    if (set_aside_ && !take_back())
        fail_swapped();

    // The permissions the replaced file has now, not when the work began.
    mode_t mode = new_mode_;
    struct stat old;
    if (::fstatat(folder_, base.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
        // Keeps the owner and group where the system lets us (a group the user belongs to, or any
        // owner for the administrator); otherwise the file becomes the user's, as a copy would.
        struct stat mine;
        if (::fstat(fd_, &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
            ::fchown(fd_, old.st_uid, old.st_gid) != 0) {
            [[maybe_unused]] const int ignored = ::fchown(fd_, uid_t(-1), old.st_gid);
        }
    }
    if (::fchmod(fd_, mode) != 0)
        fail(target_, errno);
    if (sync && ::fsync(fd_) != 0)
        fail(target_, errno);

    // The name beside the target must still stand for the file written here; whatever else is there
    // now (a link to a file elsewhere, another file) is not put in the target's place.
    struct stat mine;
    struct stat there;
    if (::fstat(fd_, &mine) != 0 ||
        ::fstatat(part_folder(), part.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        !same_inode(mine, there))
        fail_swapped();

    if (may_link && staged_ && !replaces_file_ && S_ISREG(mine.st_mode) &&
        ::linkat(part_folder(), part.constData(), folder_, base.constData(), 0) == 0) {
        linked_ = true;
    } else if (::renameat(part_folder(), part.constData(), folder_, base.constData()) != 0) {
        fail(target_, errno);
    }
    committed_ = true;
}

} // namespace engine
