#pragma once
// The subcommands of the page-layout tools: crop, nup, booklet and number.

#include "cli/commands.h"

#include <vector>

std::vector<Subcommand> layout_subcommands();
