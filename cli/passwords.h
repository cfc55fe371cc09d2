#pragma once
// Where the command-line tool gets passwords from: never its arguments, which other users of the
// machine can read, but a file, a variable of the environment, or the terminal with echo off.

// Each password is an engine::Secret, kept as briefly as the command needs it.

#include "engine/document.h"
#include "engine/secret.h"

#include <QString>

#include <optional>

// The password given for the command: the first line of `password_file` when one is named, else
// the environment variable `variable` when it is set. No value when neither is. Throws
// std::runtime_error when the file cannot be read.
std::optional<engine::Secret> supplied_password(const QString& password_file, const char* variable);

struct Arguments;
// The document's own password as every subcommand takes it: `--password-file`, else
// ZELKORA_PASSWORD (supplied_password).
std::optional<engine::Secret> document_password(const Arguments& args);

// Asks on the terminal with echo off; no value when there is no terminal to ask on.
std::optional<engine::Secret> ask_on_terminal(const QString& question);

// Opens `path`, unlocked when it is protected: with `supplied` when given, else with a password
// asked on the terminal (three tries). Throws engine::Error, PasswordRequired when no password
// opens it.
engine::Document open_unlocked(const QString& path, const std::optional<engine::Secret>& supplied,
                               engine::Secret* used = nullptr);
