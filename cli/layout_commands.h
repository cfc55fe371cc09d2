#pragma once
// The subcommands of the page-layout tools: crop, nup, booklet and number.

#include "cli/commands.h"

#include <QStringList>

#include <vector>

std::vector<Subcommand> layout_subcommands();

// `split IN.pdf --by-bookmarks [--level 1] -d DIR [--overwrite]`: one file per bookmark of the
// level, named after it. Throws UsageError or a failure of the operation.
int split_by_bookmarks(const QStringList& words);

// `split IN.pdf --max-size 10MB -d DIR [--overwrite]`: consecutive parts parte_N.pdf, each file at
// most that size. Throws UsageError or a failure of the operation.
int split_by_size(const QStringList& words);
