#pragma once
// A hidden folder, one per run of work that writes many files at once (a split), beside their
// targets: the new files are written in it and take their names in the folder above at the end.
// Work stopped part-way then leaves nothing the user sees among their files at once, however many
// it wrote, and the folder with what it holds is removed after the work has returned
// (engine/later_cleanup.h). The journal of the run (part_journal.h) names it, so a later start
// removes it when the run was killed.

#include <QString>

#include <sys/types.h>

namespace engine {

class StagingFolder {
public:
    // Creates ".zelkora-parts-XXXXXX", readable by its owner only, in `folder`. Throws
    // engine::FileError naming `folder` when it cannot be made there.
    explicit StagingFolder(const QString& folder);
    // Removes the files still in it, then the folder itself.
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const QString& path() const { return path_; }
    // The folder, open for openat and renameat; owned by this object.
    int descriptor() const { return fd_; }

private:
    QString path_;
    int fd_ = -1;
};

namespace detail {
// Removes the staging folder `path`, with what it holds, when it is still the very folder of
// that device and inode (not a link): for the journal of a killed run.
void remove_staging_folder(const QString& path, dev_t device, ino_t inode);
} // namespace detail

} // namespace engine
