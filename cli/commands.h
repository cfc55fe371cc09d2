#pragma once
// The subcommands of the command-line tool, each over paths and options, on the same operations
// as the window.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct Subcommand {
    QString name;
    QString summary; // one line for the tool's own help
    // The subcommand's help, its usage and options, made only when asked for: the texts of all
    // the subcommands would be a large part of the start of any one of them.
    std::function<QString()> help;
    // Runs the subcommand over its words; the exit status (0 done, 1 when it found nothing to
    // give, for search). Throws UsageError or a failure of the operation.
    std::function<int(const QStringList&)> run;
    // When set, the program beside this one that runs the subcommand (cli/helper_programs.h),
    // which then has neither help nor run here.
    QString program;
    // Whether the subcommand may write a file (or make one beside its target). Only such a
    // command first takes back what killed runs left half done: that search of the shared
    // temporary folder is a large part of the start of a command that only reads.
    bool writes = true;
};

const std::vector<Subcommand>& subcommands();
