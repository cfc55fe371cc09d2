#pragma once
// What every program of the command line does with its arguments: the tool's help and version,
// the command named first, run over the words after it, and the exit status it ends with.

#include "cli/commands.h"

#include <vector>

// Whether the program makes Qt's application object: the helper programs do, for Qt Gui's
// picture plugins, which are looked for through it; zelkora-pdf itself starts without it.
enum class ToolStart { Plain, WithApplication };

// Runs the command of `table` that argv[1] names and returns the exit status: 0 done, 1 the work
// failed, 2 a usage error (or the command's own status). A command whose row names a program is
// run by that program, which this process becomes.
int run_tool(int argc, char** argv, const std::vector<Subcommand>& table, ToolStart start = ToolStart::Plain);
