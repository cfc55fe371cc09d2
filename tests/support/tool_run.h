#pragma once
// Running the independent tools (qpdf, poppler-utils) that tests read written files back with.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct ToolRun {
    int exit_code = -1;         // -1 when the program could not be run or did not end normally
    QByteArray standard_output; // what it wrote on standard output alone
    QString output;             // standard output and standard error together, as text
};

// Runs `program` with `arguments` and waits for it (two minutes at most).
ToolRun run_tool(const QString& program, const QStringList& arguments);

// The standard output of a run that must succeed; fails the calling test when it does not.
QByteArray tool_output(const QString& program, const QStringList& arguments);
