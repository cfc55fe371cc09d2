#pragma once
// The subcommands over a document's own properties: meta, decrypt, sanitize; and the protection
// with permissions that protect takes with its options for them.

#include "cli/arguments.h"
#include "cli/commands.h"

#include <vector>

// `table` followed by meta, bookmarks, decrypt and sanitize.
std::vector<Subcommand> with_property_commands(const std::vector<Subcommand>& table);

// The options protect takes for permissions.
QList<OptionSpec> permission_options();
// True when `args` asks protect for permissions or an owner password of its own.
bool asks_permissions(const Arguments& args);
// protect with those options: the copy `args` names, opened with `supplied`.
int protect_with_permissions(const Arguments& args);
