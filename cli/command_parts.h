#pragma once
// What the files of several subcommands share: the check of their arguments, the refusal to
// replace files unasked, and the layout of their help.

#include <QString>
#include <QStringList>

#include "cli/skip_existing.h"

#include <functional>

struct Arguments;
struct OptionSpec;

// Exactly `count` positional arguments; their names for the message. Throws UsageError.
void expect_positional(const Arguments& args, int count, const QString& what);

// Files of the names a subcommand is about to write in `folder` are replaced only when the command
// line says so (--overwrite): a batch run again on another document must not silently overwrite
// the pages of the first. Throws engine::Error naming how many are there. With --skip-existing,
// throws AlreadyComplete when all are there and complete by `complete`, and otherwise lets the
// command write them all (cli/skip_existing.h).
void refuse_replacing(const QString& folder, const QStringList& names, const Arguments& args,
                      const std::function<bool(const QString&)>& complete = complete_pdf);

// "Uso: zelkora-pdf {usage_line}", what the subcommand does, its options, and with `password` the
// routes of the document's password.
QString help_text(const QString& usage_line, const QString& what, const QString& options, bool password);

// `options` and the --password-file every subcommand that reads a PDF takes besides its own.
QList<OptionSpec> with_password(QList<OptionSpec> options);
