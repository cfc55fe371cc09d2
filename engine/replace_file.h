#pragma once
// Writing a file whole or not at all: the bytes go to a new file beside the target, which takes the
// target's name only once complete. An output that names its own input (a second rotation of a work
// file, a compression onto the document itself) therefore reads the old file to its end, and a
// failure leaves whatever the target held untouched.
//
// The new file is written only through the descriptor that created it, never opened again by name,
// so someone else who can write in the folder cannot redirect the bytes by swapping the name. A
// target that is a symbolic link is followed: the file it points to is the one replaced, the link
// stays. A replaced file keeps its permissions (and, where the system allows, its owner); a new one
// gets those of any new file under the umask. The bytes, then the folder, are synced around the
// rename, so a power cut leaves the old file or the new one.

#include <QString>

#include <sys/types.h>

#include <memory>
#include <vector>

namespace engine {

class StagingFolder;

namespace detail {
struct GroupedRename;
}

class ReplacementFile {
public:
    // Creates an empty new file, named ".zelkora-XXXXXX.part" (short, whatever the target's name),
    // in the folder of the file the target stands for, readable by its owner only until commit().
    // Throws engine::FileError, naming the target and why, when that folder cannot be written, the
    // target is a folder or no ordinary file (a device, a pipe), a name the file system refuses
    // ("nome troppo lungo"), or an existing file the user may not write.
    explicit ReplacementFile(const QString& target);
    // The same with the new file made in `staging` (staging_folder.h), which must outlive this
    // object, and renamed from there; beside the target as above when the file the target stands
    // for is on another file system.
    ReplacementFile(const QString& target, const StagingFolder& staging);
    // Removes the new file unless commit() succeeded.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The new file, open for reading and writing; it stays owned by this object. Write every byte
    // through it.
    int descriptor() const { return fd_; }
    // The new file's name, for messages and tests only: it is never opened by this name.
    const QString& path() const { return path_; }
    const QString& target() const { return target_; }
    // How many bytes the new file holds now. Throws engine::FileError.
    qint64 size() const;
    // Empties the new file and puts its offset back at the start. Throws engine::FileError.
    void restart();

    // Lets go of the complete new file's descriptors, for work that writes many files and renames
    // them together at the end with commit_together (a split into thousands of pages would
    // otherwise hold thousands of descriptors). Nothing may be written after it; the file is then
    // opened again without following links and renamed only if it is still the very file written
    // here. Throws engine::FileError.
    void set_aside();

    // Gives the new file the target's permissions, syncs it, checks that the name beside the target
    // still stands for it, renames it over the target in one step and syncs the folder. Throws
    // engine::FileError; the target is untouched then. Throws engine::Cancelled, renaming nothing,
    // when the work of this thread (WorkScope) was cancelled.
    void commit();
    // Commits every file of `files` as commit() does, all or none: with one sync of the file system
    // before the first rename (only when one of them replaces an existing file) and one of the
    // folder after the last, in place of a sync of each. The files they replace are kept under a
    // second name until the last rename, so a failure part-way puts back the names renamed before
    // it, and so does the next start after a run killed meanwhile (part_journal.h). Throws
    // engine::FileError, or engine::Cancelled. Cut short, the files renamed so far are put back
    // removing no file (a rename back, or the target's name of a file staged and linked there):
    // the new files are removed when these objects go, which the splits leave to the cleanup
    // thread (later_cleanup.h).
    static void commit_together(const std::vector<std::unique_ptr<ReplacementFile>>& files);

private:
    ReplacementFile(const QString& target, const StagingFolder* staging);
    detail::GroupedRename planned_rename() const;
    // The folder the new file is in: the staging folder's, or the target's.
    int part_folder() const { return staged_ ? part_folder_.fd : folder_.fd; }
    // With `may_link`, a staged file that replaces nothing takes its name as a second link, its
    // name in the staging folder staying until the folder goes: taking that name back away is
    // then a removal of a name alone, twice as quick as a rename back after "Annulla".
    void rename_into_place(bool sync, bool may_link = false);
    void release();
    [[noreturn]] void fail_swapped() const;
    // Closes what it holds, also when the constructor gives up half-way.
    struct Descriptor {
        int fd = -1;
        Descriptor() = default;
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(const Descriptor&) = delete;
        ~Descriptor();
        operator int() const { return fd; }
    };

    QString target_;
    QString final_;
    QString path_;
    Descriptor folder_;
    Descriptor part_folder_; // the staging folder, when staged_
    bool staged_ = false;
    bool linked_ = false; // took its name as a second link (rename_into_place)
    Descriptor fd_;
    // What an ordinary new file would get here: 0666 less the umask.
    mode_t new_mode_ = 0644;
    bool committed_ = false;
    bool replaces_file_ = false; // the target was an existing file when the work began
    // The new file's identity while set aside, its descriptors closed.
    bool set_aside_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    // Opens the folder and the new file again after set_aside(); false when the name beside the
    // target no longer stands for the file written here.
    bool take_back();
};

// While one lives, the new files made on its thread take the umask it read when it was made,
// rather than each reading it again: reading it costs more than writing a small file, and work
// that writes thousands of files at once (a split) sets no umask meanwhile.
class HeldUmask {
public:
    HeldUmask();
    ~HeldUmask();
    HeldUmask(const HeldUmask&) = delete;
    HeldUmask& operator=(const HeldUmask&) = delete;

private:
    mode_t mask_;
    const mode_t* outer_;
};

namespace detail {
// Called once the new file exists, before anything is written to it; tests set it to play someone
// who swaps its name between creation and rename. Null in the program.
extern void (*after_replacement_created)(const QString& part_path);
// Called by commit_together before its first rename (with 0) and after each, with how many are
// done; tests set it to play a run killed between two renames. Null in the program.
extern void (*after_grouped_rename)(size_t renamed);
} // namespace detail

} // namespace engine
