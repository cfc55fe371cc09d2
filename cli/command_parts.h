#pragma once
// What the files of several subcommands share: the check of their arguments, the refusal to
// replace files unasked, and the layout of their help.

#include <QString>
#include <QStringList>

struct Arguments;

// Exactly `count` positional arguments; their names for the message. Throws UsageError.
void expect_positional(const Arguments& args, int count, const QString& what);

// Files of the names a subcommand is about to write in `folder` are replaced only when the command
// line says so (--overwrite): a batch run again on another document must not silently overwrite
// the pages of the first. Throws engine::Error naming how many are there.
void refuse_replacing(const QString& folder, const QStringList& names, const Arguments& args);

// "Uso: zelkora-pdf {usage_line}", what the subcommand does, its options, and with `password` the
// routes of the document's password.
QString help_text(const QString& usage_line, const QString& what, const QString& options, bool password);
