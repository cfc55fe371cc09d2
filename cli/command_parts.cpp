/*
 * Holds the argument count check, the refusal to overwrite and the help layout that the
 * subcommands call around their own work.
 */
#include "cli/command_parts.h"

#include "cli/arguments.h"
#include "cli/skip_existing.h"
#include "engine/error.h"
#include "ops/output_names.h"

// With count 1 and the words "a b", value(1) names "b", the first one too many.
void expect_positional(const Arguments& args, int count, const QString& what) {
    if (args.positional.size() < count)
        throw UsageError(QString("manca %1").arg(what).toStdString());
    if (args.positional.size() > count)
        throw UsageError(QString("argomento in più: %1").arg(args.positional.value(count)).toStdString());
}

// The skip test must come first: once it has returned, --skip-existing permits replacing the
// files, so the count below no longer refuses them.
void refuse_replacing(const QString& folder, const QStringList& names, const Arguments& args,
                      const std::function<bool(const QString&)>& complete) {
    skip_if_all_complete(args, folder, names, complete);
    const int taken = ops::names_taken(folder, names);
    if (taken > 0 && !args.has("--overwrite") && !args.has("--skip-existing"))
        throw engine::Error(
            QString("la cartella %1 contiene già %2 file con gli stessi nomi; --overwrite per "
                    "sostituirli")
                .arg(folder)
                .arg(taken)
                .toStdString());
}

// The caller's options text brings its own line ends; an empty one drops the heading too.
QString help_text(const QString& usage_line, const QString& what, const QString& options, bool password) {
    QString text = QString("Uso: zelkora-pdf %1\n\n%2\n").arg(usage_line, what);
    if (!options.isEmpty())
        text += "\nOpzioni:\n" + options;
    if (password)
        text +=
            "\nPassword: --password-file FILE, oppure la variabile ZELKORA_PASSWORD, oppure richiesta sul "
            "terminale.\n";
    return text;
}

QList<OptionSpec> with_password(QList<OptionSpec> options) {
    options << OptionSpec{"--password-file", true};
    return options;
}
