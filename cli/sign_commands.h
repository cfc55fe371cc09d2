#pragma once
// The subcommands of digital signatures: sign and verify.

#include "cli/commands.h"

#include <vector>

std::vector<Subcommand> signing_subcommands();
