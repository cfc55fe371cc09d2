#pragma once
// The run's temporary folder, "zelkora_pdf_XXXXXX" in the system's temporary folder: private to the
// user, removed with what it holds when the run ends, and held for as long as the run lives by a
// lock on the file "run.lock" inside it. The system lets go of that lock however the run ends, so
// a later run can tell the folder of a run that was killed from that of one still working.
// The folder also holds the run's journal of the files it makes beside their targets
// (engine/part_journal.h), so that a later run can take back what a killed one left half done.

#include <QDir>
#include <QString>

#include <memory>
#include <mutex>

namespace engine {
class PartJournal;
}

class RunFolder {
public:
    // When the folder is made: at once, or only once the run needs it (its path is asked for, or
    // the journal's first entry is written), so that a run that makes no file makes no folder
    // either: the start of a short command that only reads stays short.
    enum class Made { AtOnce, WhenNeeded };

    // Creates the folder in `parent` (at once or when needed), takes its lock and starts its
    // journal, which the engine then records in unless another run folder of this process has its
    // journal recorded in already. isValid() says whether it worked.
    explicit RunFolder(const QString& parent = QDir::tempPath(), Made made = Made::AtOnce);
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    // Each makes the folder first when it is made when needed and not made yet.
    bool isValid() const;
    QString path() const;
    QString errorString() const;

private:
    bool make() const; // once; whether the folder is there

    QString parent_;
    mutable std::once_flag made_;
    mutable QString path_;  // empty until made, and when it could not be
    mutable QString error_; // why, in Italian
    mutable int lock_ = -1;
    std::unique_ptr<engine::PartJournal> journal_;
};

// Removes from `parent` the folders that runs no longer alive left behind: a folder of this
// program's name, the user's own, whose "run.lock" no run holds, or (left by an earlier version,
// which took no lock) that has not changed for a day. Nothing else is touched: not another user's
// folder, not a link, not a file of that name, not a folder a live run holds. What the journal
// of a removed folder names is taken back first: the new files its run left beside their targets
// go, and a group of renames it left half done is undone.
void remove_stale_run_folders(const QString& parent = QDir::tempPath());
