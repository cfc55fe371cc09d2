#pragma once
// The command line's own options, answered before any window or display is needed.

#include <QStringList>

#include <optional>

// `--help` (`-h`) prints the usage and `--version` (`-v`) the program's name and version, both in
// Italian on standard output; either gives the exit code 0. No value when neither was asked for:
// the program starts as usual and reads its first argument as the document to show. Anything the
// parser does not know is left to that reading, without a message.
std::optional<int> answer_command_line(const QStringList& arguments);

// The texts printed.
QString usage_text(const QString& program);
QString version_text();
