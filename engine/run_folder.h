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

namespace engine {
class PartJournal;
}

class RunFolder {
public:
    // Creates the folder in `parent`, takes its lock and starts its journal, which the engine then
    // records in unless another run folder of this process has its journal recorded in already.
    // isValid() says whether it worked.
    explicit RunFolder(const QString& parent = QDir::tempPath());
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    bool isValid() const { return !path_.isEmpty(); }
    QString path() const { return path_; }
    QString errorString() const { return error_; }

private:
    QString path_;  // empty when the folder could not be made
    QString error_; // why, in Italian
    int lock_ = -1;
    std::unique_ptr<engine::PartJournal> journal_;
};

// Removes from `parent` the folders that runs no longer alive left behind: a folder of this
// program's name, the user's own, whose "run.lock" no run holds, or (left by an earlier version,
// which took no lock) that has not changed for a day. Nothing else is touched: not another user's
// folder, not a link, not a file of that name, not a folder a live run holds. What the journal
// of a removed folder names is taken back first: the new files its run left beside their targets
// go, and a group of renames it left half done is undone.
void remove_stale_run_folders(const QString& parent = QDir::tempPath());
