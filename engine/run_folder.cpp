#include "engine/run_folder.h"

#include "engine/part_journal.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char LOCK_NAME[] = "run.lock";
const char JOURNAL_NAME[] = "parts.journal";
// A folder without a lock is one an earlier version made, or one a run is making this moment.
constexpr qint64 UNLOCKED_AGE_SECONDS = 24 * 60 * 60;

} // namespace

RunFolder::RunFolder(const QString& parent) : dir_(parent + "/zelkora_pdf_XXXXXX") {
    if (!dir_.isValid())
        return;
    const QByteArray folder = QFile::encodeName(dir_.path());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (dir < 0)
        return;
    // Locked under another name first and only then named "run.lock", so that no other run can
    // ever find the lock file there and free.
    const char fresh[] = "run.lock.new";
    lock_ = ::openat(dir, fresh, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ >= 0 &&
        (::flock(lock_, LOCK_EX | LOCK_NB) != 0 || ::renameat(dir, fresh, dir, LOCK_NAME) != 0)) {
        ::close(lock_);
        lock_ = -1;
        ::unlinkat(dir, fresh, 0);
    }
    ::close(dir);
    journal_ = std::make_unique<engine::PartJournal>(QDir(dir_.path()).filePath(JOURNAL_NAME));
    engine::install_part_journal(journal_.get());
}

RunFolder::~RunFolder() {
    // Nothing is recorded once the folder is going.
    journal_.reset();
    // The folder goes first, its lock with it, so no other run starts removing it meanwhile.
    dir_.remove();
    if (lock_ >= 0)
        ::close(lock_);
}

namespace {

// True when the folder `name` in `parent` (a real folder, the user's) belongs to no live run.
// On true the lock stays taken through `lock`, until the folder is gone.
bool abandoned(int parent, const QByteArray& name, int& lock) {
    struct stat st;
    if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::geteuid())
        return false;
    const int dir = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (dir < 0)
        return false;
    lock = ::openat(dir, LOCK_NAME, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    const int missing = lock < 0 ? errno : 0;
    ::close(dir);
    if (lock >= 0) {
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0)
            return true;
        ::close(lock);
        lock = -1;
        return false;
    }
    return missing == ENOENT &&
           QDateTime::currentSecsSinceEpoch() - qint64(st.st_mtime) > UNLOCKED_AGE_SECONDS;
}

} // namespace

void remove_stale_run_folders(const QString& parent) {
    static const QRegularExpression run_name("^zelkora_pdf_[A-Za-z0-9]{6}$");
    const QDir folder(parent);
    const QByteArray parent_name = QFile::encodeName(folder.absolutePath());
    const int dir = ::open(parent_name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    const QStringList names =
        folder.entryList({"zelkora_pdf_*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : names) {
        if (!run_name.match(name).hasMatch())
            continue;
        int lock = -1;
        if (abandoned(dir, QFile::encodeName(name), lock)) {
            engine::undo_unfinished_work(QDir(folder.filePath(name)).filePath(JOURNAL_NAME));
            QDir(folder.filePath(name)).removeRecursively();
        }
        if (lock >= 0)
            ::close(lock);
    }
    ::close(dir);
}
