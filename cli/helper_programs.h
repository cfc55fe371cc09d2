#pragma once
// The subcommands that need a library the others do not: Qt Gui to read and write pictures,
// Tesseract to read scanned pages, OpenSSL and libp11 to sign. Each group is a program of its own,
// installed beside zelkora-pdf (in the build folder too), and zelkora-pdf becomes that program
// (exec) for its subcommands, so that a batch of plain commands starts without loading any of those
// libraries.

#include "cli/commands.h"

#include <QString>

// zelkora-pdf's row for `name`, one of the helper programs' subcommands: its name, its summary
// and the program that runs it.
Subcommand run_elsewhere(const QString& name);

// The one-line summary of helper subcommand `name`, as the tool's own help lists it.
QString helper_summary(const QString& name);

// Replaces this process with `program` of this executable's own folder, given `argv` with its
// path in place of argv[0]. Returns only when that fails, with the Italian reason.
QString start_helper(const QString& program, char** argv);
