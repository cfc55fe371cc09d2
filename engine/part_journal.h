#pragma once
// A record, kept in a file while a run works, of the files it makes beside their targets
// (ReplacementFile) and of the renames that put groups of them in place, so that a later run can
// take back what a run that was killed left half done: the new files that never took their
// names are removed, and a group of renames (a split's page files) cut short is undone, the
// files it replaced given back their names.
//
// The engine writes to the journal that is installed, if any; the program's run folder installs
// its own (engine/run_folder.h) and reads the journal of a run no longer alive before removing its
// folder. Each entry is one line appended with one write, so a run killed at any moment leaves
// every entry before it whole.

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <functional>
#include <sys/types.h>

#include <vector>

namespace engine {

class PartJournal {
public:
    // Opens `path` for appending, creating it readable by its owner only.
    explicit PartJournal(const QString& path);
    // The same with the path `path_when_needed` gives (empty: none), asked for by the first
    // entry: a run that records nothing then makes no file.
    explicit PartJournal(std::function<QString()> path_when_needed);
    ~PartJournal();
    PartJournal(const PartJournal&) = delete;
    PartJournal& operator=(const PartJournal&) = delete;

    // False once opening failed; one opened when needed counts as valid until then.
    bool isValid() const { return fd_ >= 0 || (when_needed_ && !opened_); }
    // Appends one entry, a line; false when it could not be written whole.
    bool add(const QByteArray& line) const;

private:
    bool open_when_needed() const;

    mutable int fd_ = -1;
    std::function<QString()> when_needed_;
    mutable bool opened_ = false; // the path when needed was asked for
};

// Makes `journal` the one the engine records in, from every thread, unless one is installed
// already; the first installed stays until it is uninstalled.
void install_part_journal(PartJournal* journal);
// Records nothing more in `journal`, if it is the one installed; waits for an entry being written.
void uninstall_part_journal(PartJournal* journal);

// Takes back, from the journal at `path` of a run that is no longer alive, what that run left
// half done: its new files still beside their targets are removed, and each group of renames it
// began and did not end is undone (the files renamed into place removed again or, where they
// replaced a file, that file given its name back). A file is touched only when it is still the
// very file the journal names (its device and inode).
void undo_unfinished_work(const QString& path);

namespace detail {

// One file of a group renamed together (ReplacementFile::commit_together).
struct GroupedRename {
    QString part;   // the new file, beside its target
    QString target; // the name it takes
    dev_t part_device = 0;
    ino_t part_inode = 0;
    // The file the target named before, kept under a second name (`kept`, a hard link beside it)
    // until the whole group is in place; none when the target was no file.
    bool replaces = false;
    QString kept;
    bool kept_made = false;
    dev_t old_device = 0;
    ino_t old_inode = 0;
};

// Entries of the journal installed, if any.
void record_part(const QString& part, dev_t device, ino_t inode);
void record_part_gone(const QString& part);
// The group, before its first kept name is made; gives the group's number for record_group_done,
// which says that all of them took their names (or were all put back), so no file of the group
// needs a record_part_gone.
quint64 record_group(const std::vector<GroupedRename>& files);
void record_group_done(quint64 group);
// Says that a group cut short was put back (its files out of their targets' places again, the
// files they replaced with their names back) while its new files still wait for their removal:
// they are then taken back as files never renamed are.
void record_group_undone(quint64 group);
// A staging folder (staging_folder.h) made, and removed with what it held.
void record_staging(const QString& folder, dev_t device, ino_t inode);
void record_staging_gone(const QString& folder);

// Puts back one file of a group that did not end: the new file taken out of the target's place
// (and removed) and the kept file given the target's name again, or, when it was not renamed yet,
// the new file and the kept name removed.
void undo_grouped_rename(const GroupedRename& file);
// Gives a file of a group cut short, renamed into place, back its name beside the target (or in
// its staging folder) and the file it replaced its own name: no file is removed, so the work can
// return at once and leave the removal to later. False when the target no longer stands for it.
// `target_folder` and `part_folder`, when given, are the folders of the target (and its kept
// name) and of the new file, open: thousands of files put back then walk no paths.
bool put_back_grouped_rename(const GroupedRename& file, int target_folder = AT_FDCWD,
                             int part_folder = AT_FDCWD);
// Removes the kept name of a file of a group that ended.
void drop_kept(const GroupedRename& file);

} // namespace detail

} // namespace engine
