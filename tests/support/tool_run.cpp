/*
 * Runs a program to its end and collects its exit code and output; tool_output builds on run_tool
 * and turns a nonzero code, including the -1 of a run that never finished, into a failure of the
 * calling test.
 */
#include "tests/support/tool_run.h"

#include <QProcess>
#include <QtTest>

ToolRun run_tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(120'000))
        return {};
    ToolRun run;
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.standard_output = process.readAllStandardOutput();
    // The first read emptied the channel, so the joined text starts from the saved bytes.
    run.output = QString::fromUtf8(run.standard_output + process.readAllStandardError());
    return run;
}

QByteArray tool_output(const QString& program, const QStringList& arguments) {
    const ToolRun run = run_tool(program, arguments);
    if (run.exit_code != 0) {
        QTest::qFail(qPrintable(QString("%1 %2 failed: %3").arg(program, arguments.join(' '), run.output)),
                     __FILE__, __LINE__);
        return {};
    }
    return run.standard_output;
}
