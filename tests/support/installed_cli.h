#pragma once
// Runs the command-line tool of the installed tree, as a user would, and keeps what it said. For
// the tests whose CMake target defines ZELKORA_INSTALLED_CLI (the installed_tree fixture).

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct CliRun {
    int status = -1; // the exit status; -1 when the tool did not end by itself
    QString out;
    QString err;
};

inline CliRun run_cli(const QStringList& arguments,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(ZELKORA_INSTALLED_CLI, arguments);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}
