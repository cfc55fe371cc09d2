#pragma once
// --skip-existing: what a command would write is left alone when it is all there already and
// complete, so that a batch run again after a failure, or on another machine sharing the folder,
// redoes only what is missing. A file of the run's own making takes its name only once it is
// whole and checked, so a file there under that name was either finished or put there by another
// hand; complete means it opens and passes the written-file check.

#include <QString>
#include <QStringList>

#include <functional>

struct Arguments;

// Thrown when everything the command would write is there and complete: the tool ends with 0,
// having written nothing, and says `what` with --verbose.
struct AlreadyComplete {
    QString what;
};

// Whether the PDF at `path` opens and passes the written-file check: its pages read, without a
// repair. A protected one, whose password the command may not know, counts once it opens
// unrepaired.
bool complete_pdf(const QString& path);

// With --skip-existing, throws AlreadyComplete when `target` is a complete PDF. Throws UsageError
// when `target` is one of `inputs`: a file changed in place is always there.
void skip_if_complete(const Arguments& args, const QString& target, const QStringList& inputs);

// With --skip-existing, throws AlreadyComplete when every one of `names` is in `folder` and
// complete by `complete`; otherwise the command writes them all, replacing those there.
void skip_if_all_complete(const Arguments& args, const QString& folder, const QStringList& names,
                          const std::function<bool(const QString&)>& complete = complete_pdf);
