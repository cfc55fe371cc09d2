#pragma once
// The run's temporary folder, "zelkora_pdf_XXXXXX" in the system's temporary folder: private to the
// user, removed with what it holds when the run ends, and held for as long as the run lives by a
// lock on the file "run.lock" inside it. The system lets go of that lock however the run ends, so
// a later run can tell the folder of a run that was killed from that of one still working.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

class RunFolder {
public:
    // Creates the folder in `parent` and takes its lock. isValid() says whether it worked.
    explicit RunFolder(const QString& parent = QDir::tempPath());
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString errorString() const { return dir_.errorString(); }

private:
    QTemporaryDir dir_;
    int lock_ = -1;
};

// Removes from `parent` the folders that runs no longer alive left behind: a folder of this
// program's name, the user's own, whose "run.lock" no run holds, or (left by an earlier version,
// which took no lock) that has not changed for a day. Nothing else is touched: not another user's
// folder, not a link, not a file of that name, not a folder a live run holds.
void remove_stale_run_folders(const QString& parent = QDir::tempPath());
