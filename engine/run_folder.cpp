#include "engine/run_folder.h"

#include "engine/file_failure.h"
#include "engine/later_cleanup.h"
#include "engine/part_journal.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char RUN_PREFIX[] = "zelkora_pdf_";
const char LOCK_NAME[] = "run.lock";
const char JOURNAL_NAME[] = "parts.journal";
// A folder without a lock is one an earlier version made, or one a run is making this moment.
constexpr qint64 UNLOCKED_AGE_SECONDS = 24 * 60 * 60;

} // namespace

RunFolder::RunFolder(const QString& parent, Made made) : parent_(parent) {
    if (made == Made::AtOnce) {
        if (!make())
            return;
        journal_ = std::make_unique<engine::PartJournal>(QDir(path_).filePath(JOURNAL_NAME));
    } else {
        // The journal's file, and with it the folder, is made by its first entry.
        journal_ = std::make_unique<engine::PartJournal>(
            [this] { return make() ? QDir(path_).filePath(JOURNAL_NAME) : QString(); });
    }
    engine::install_part_journal(journal_.get());
}

RunFolder::~RunFolder() {
    // What stopped work left is removed before the journal that names it goes: a run that ends
    // meanwhile would leave it for no start to find.
    engine::wait_for_cleanups();
    // Nothing is recorded once the folder is going.
    journal_.reset();
    // The folder goes first, its lock with it, so no other run starts removing it meanwhile.
    if (!path_.isEmpty())
        QDir(path_).removeRecursively();
    if (lock_ >= 0)
        ::close(lock_);
}

bool RunFolder::isValid() const {
    return make();
}

QString RunFolder::path() const {
    make();
    return path_;
}

QString RunFolder::errorString() const {
    make();
    return error_;
}

bool RunFolder::make() const {
    std::call_once(made_, [this] {
        // Named by the C library: the toolkit's temporary folder first seeds its random generator
        // from the processor, a large part of a short command's whole start.
        QByteArray folder = QFile::encodeName(QDir(parent_).absoluteFilePath(QString(RUN_PREFIX) + "XXXXXX"));
        if (!::mkdtemp(folder.data())) {
            error_ = engine::system_reason(errno);
            return;
        }
        path_ = QFile::decodeName(folder);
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
    });
    return !path_.isEmpty();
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

// "zelkora_pdf_" and the six letters or digits a run's folder takes.
bool is_run_name(const char* name) {
    const size_t prefix = sizeof RUN_PREFIX - 1;
    if (std::strncmp(name, RUN_PREFIX, prefix) != 0 || std::strlen(name) != prefix + 6)
        return false;
    for (const char* c = name + prefix; *c; ++c)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')))
            return false;
    return true;
}

} // namespace

void remove_stale_run_folders(const QString& parent) {
    const QDir folder(parent);
    const QByteArray parent_name = QFile::encodeName(folder.absolutePath());
    const int dir = ::open(parent_name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    // The names first, then the work on them: removing a folder while the listing goes on could
    // make it skip another. The listing is the system's own, without the toolkit's file facts for
    // each of the many entries of a shared temporary folder, which every start of a command pays.
    std::vector<QByteArray> names;
    const int listed = ::dup(dir);
    if (DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr) {
        while (const dirent* entry = ::readdir(entries))
            if (is_run_name(entry->d_name) && (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN))
                names.emplace_back(entry->d_name);
        ::closedir(entries);
    } else if (listed >= 0) {
        ::close(listed);
    }
    for (const QByteArray& name : names) {
        int lock = -1;
        if (abandoned(dir, name, lock)) {
            const QString path = folder.filePath(QFile::decodeName(name));
            engine::undo_unfinished_work(QDir(path).filePath(JOURNAL_NAME));
            QDir(path).removeRecursively();
        }
        if (lock >= 0)
            ::close(lock);
    }
    ::close(dir);
}
