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

// The same with `input` on standard input, standard output kept as bytes and the tool started in
// `folder`, so that a file it should not write there shows.
struct CliPipedRun {
    int status = -1;
    QByteArray out;
    QString err;
};

inline CliPipedRun run_cli_piped(const QStringList& arguments, const QByteArray& input,
                                 const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(ZELKORA_INSTALLED_CLI, arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
}
