#include "engine/part_journal.h"

#include "engine/staging_folder.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

std::mutex journal_lock;
PartJournal* installed = nullptr;
std::atomic<quint64> next_group{1};

// A path as one field of a line: tabs, line ends and every other byte that is no plain character
// written as %XX.
QByteArray field(const QString& path) {
    return QFile::encodeName(path).toPercentEncoding("/");
}

QString path_of(const QByteArray& field) {
    return QFile::decodeName(QByteArray::fromPercentEncoding(field));
}

void add(const QByteArray& line) {
    const std::lock_guard<std::mutex> hold(journal_lock);
    if (installed)
        installed->add(line);
}

// Whether `path` is still the very file (not a link) of that device and inode.
bool is_same_file(const QString& path, dev_t device, ino_t inode) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_dev == device && st.st_ino == inode;
}

void remove_if_same(const QString& path, dev_t device, ino_t inode) {
    if (is_same_file(path, device, inode))
        ::unlink(QFile::encodeName(path).constData());
}

} // namespace

namespace {

int open_journal(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                  S_IRUSR | S_IWUSR);
}

} // namespace

PartJournal::PartJournal(const QString& path) : fd_(open_journal(path)) {}

PartJournal::PartJournal(std::function<QString()> path_when_needed)
    : when_needed_(std::move(path_when_needed)) {}

// Called with journal_lock held, as every entry is written.
bool PartJournal::open_when_needed() const {
    if (fd_ < 0 && when_needed_ && !opened_) {
        opened_ = true;
        const QString path = when_needed_();
        if (!path.isEmpty())
            fd_ = open_journal(path);
    }
    return fd_ >= 0;
}

PartJournal::~PartJournal() {
    uninstall_part_journal(this);
    if (fd_ >= 0)
        ::close(fd_);
}

bool PartJournal::add(const QByteArray& line) const {
    if (!open_when_needed())
        return false;
    // Not synced: a run killed outright leaves what it wrote with the system, and a power cut
    // takes the part files' own bytes with it too.
    for (qsizetype done = 0; done < line.size();) {
        const ssize_t written = ::write(fd_, line.constData() + done, size_t(line.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

void install_part_journal(PartJournal* journal) {
    const std::lock_guard<std::mutex> hold(journal_lock);
    if (!installed && journal && journal->isValid())
        installed = journal;
}

void uninstall_part_journal(PartJournal* journal) {
    const std::lock_guard<std::mutex> hold(journal_lock);
    if (installed == journal)
        installed = nullptr;
}

namespace detail {

void record_part(const QString& part, dev_t device, ino_t inode) {
    add("P\t" + field(part) + "\t" + QByteArray::number(quint64(device)) + "\t" +
        QByteArray::number(quint64(inode)) + "\n");
}

void record_part_gone(const QString& part) {
    add("G\t" + field(part) + "\n");
}

quint64 record_group(const std::vector<GroupedRename>& files) {
    const quint64 group = next_group++;
    const QByteArray number = QByteArray::number(group);
    // One write for the whole group where the system takes it in one, so that a group is seldom
    // read back in part; a part is read as the files it names.
    QByteArray lines;
    for (const GroupedRename& file : files)
        lines += "R\t" + number + "\t" + field(file.part) + "\t" + field(file.target) + "\t" +
                 QByteArray::number(quint64(file.part_device)) + "\t" +
                 QByteArray::number(quint64(file.part_inode)) + "\t" + (file.replaces ? "1" : "0") + "\t" +
                 field(file.kept) + "\t" + QByteArray::number(quint64(file.old_device)) + "\t" +
                 QByteArray::number(quint64(file.old_inode)) + "\n";
    add(lines);
    return group;
}

void record_group_done(quint64 group) {
    add("E\t" + QByteArray::number(group) + "\n");
}

void record_group_undone(quint64 group) {
    add("U\t" + QByteArray::number(group) + "\n");
}

void record_staging(const QString& folder, dev_t device, ino_t inode) {
    add("S\t" + field(folder) + "\t" + QByteArray::number(quint64(device)) + "\t" +
        QByteArray::number(quint64(inode)) + "\n");
}

void record_staging_gone(const QString& folder) {
    add("T\t" + field(folder) + "\n");
}

bool put_back_grouped_rename(const GroupedRename& file, int target_folder, int part_folder) {
    // A name inside the folder open as `folder`, or the whole path without one.
    const auto name = [](const QString& path, int folder) {
        return QFile::encodeName(folder == AT_FDCWD ? path : path.mid(path.lastIndexOf('/') + 1));
    };
    const auto same = [](int folder, const QByteArray& at, dev_t device, ino_t inode) {
        struct stat st;
        return ::fstatat(folder, at.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
               st.st_dev == device && st.st_ino == inode;
    };
    const QByteArray target = name(file.target, target_folder);
    if (!same(target_folder, target, file.part_device, file.part_inode))
        return false;
    const QByteArray part = name(file.part, part_folder);
    if (!file.replaces)
        return ::renameat(target_folder, target.constData(), part_folder, part.constData()) == 0;
    const QByteArray kept = name(file.kept, target_folder);
    if (file.kept.isEmpty() || !same(target_folder, kept, file.old_device, file.old_inode))
        return false;
    // The old file takes its name back in the same step as the new one leaves it, and the new
    // one goes back to its own name: replaced by a rename, its bytes would be freed now.
    if (::renameat2(target_folder, kept.constData(), target_folder, target.constData(), RENAME_EXCHANGE) == 0)
        return ::renameat(target_folder, kept.constData(), part_folder, part.constData()) == 0;
    return ::renameat(target_folder, kept.constData(), target_folder, target.constData()) == 0;
}

void undo_grouped_rename(const GroupedRename& file) {
    const QByteArray target = QFile::encodeName(file.target);
    if (is_same_file(file.target, file.part_device, file.part_inode)) {
        // Renamed into place: the file that was there before gets its name back; a name that
        // was free is freed again.
        if (file.replaces && !file.kept.isEmpty() && is_same_file(file.kept, file.old_device, file.old_inode))
            ::rename(QFile::encodeName(file.kept).constData(), target.constData());
        else if (!file.replaces)
            ::unlink(target.constData());
        return;
    }
    // Not renamed: the target is still the old file, which the kept name is a second link to.
    remove_if_same(file.part, file.part_device, file.part_inode);
    // A run killed while putting the file back may have left the new file under the kept name.
    if (file.replaces && !file.kept.isEmpty())
        remove_if_same(file.kept, file.part_device, file.part_inode);
    drop_kept(file);
}

void drop_kept(const GroupedRename& file) {
    if (file.replaces && !file.kept.isEmpty())
        remove_if_same(file.kept, file.old_device, file.old_inode);
}

} // namespace detail

void undo_unfinished_work(const QString& path) {
    QFile journal(path);
    if (!journal.open(QIODevice::ReadOnly))
        return;
    struct Part {
        dev_t device;
        ino_t inode;
    };
    QHash<QString, Part> parts; // made and not yet gone
    std::map<quint64, std::vector<detail::GroupedRename>> groups;
    QSet<quint64> ended;
    QSet<quint64> undone; // put back, their new files left to remove
    struct Folder {
        dev_t device;
        ino_t inode;
    };
    QHash<QString, Folder> staging; // made and not yet gone
    const QList<QByteArray> lines = journal.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.split('\t');
        // A line cut short by the kill has fewer fields than its kind needs, and is passed over.
        if (f[0] == "P" && f.size() == 4) {
            parts.insert(path_of(f[1]), Part{dev_t(f[2].toULongLong()), ino_t(f[3].toULongLong())});
        } else if (f[0] == "G" && f.size() == 2) {
            parts.remove(path_of(f[1]));
        } else if (f[0] == "R" && f.size() == 10) {
            detail::GroupedRename file;
            file.part = path_of(f[2]);
            file.target = path_of(f[3]);
            file.part_device = dev_t(f[4].toULongLong());
            file.part_inode = ino_t(f[5].toULongLong());
            file.replaces = f[6] == "1";
            file.kept = path_of(f[7]);
            file.old_device = dev_t(f[8].toULongLong());
            file.old_inode = ino_t(f[9].toULongLong());
            groups[f[1].toULongLong()].push_back(file);
        } else if (f[0] == "E" && f.size() == 2) {
            ended.insert(f[1].toULongLong());
        } else if (f[0] == "U" && f.size() == 2) {
            undone.insert(f[1].toULongLong());
        } else if (f[0] == "S" && f.size() == 4) {
            staging.insert(path_of(f[1]), Folder{dev_t(f[2].toULongLong()), ino_t(f[3].toULongLong())});
        } else if (f[0] == "T" && f.size() == 2) {
            staging.remove(path_of(f[1]));
        }
    }
    for (const auto& [group, files] : groups)
        for (const detail::GroupedRename& file : files) {
            // Put back already: its new file is removed below with the files never renamed.
            if (undone.contains(group) && !ended.contains(group))
                continue;
            // A group's end stands for its files' being gone from beside their targets.
            parts.remove(file.part);
            if (ended.contains(group))
                detail::drop_kept(file);
            else
                detail::undo_grouped_rename(file);
        }
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        remove_if_same(it.key(), it->device, it->inode);
    // Last, so that what was left in them has been looked at as the files it is.
    for (auto it = staging.cbegin(); it != staging.cend(); ++it)
        detail::remove_staging_folder(it.key(), it->device, it->inode);
}

} // namespace engine
