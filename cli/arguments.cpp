/*
 * Sorts one subcommand's words into positional arguments, option values and flags, and turns
 * values into checked numbers on request. parse_arguments reads every word first and acts
 * afterwards: help outranks a fault, the first fault outranks later ones, and only a sound command
 * line sets the verbosity, may be skipped or has its file names resolved. The accessors then
 * report a missing or malformed value through usage, which throws.
 */
#include "cli/arguments.h"

#include "cli/messages.h"
#include "cli/skip_existing.h"
#include "cli/standard_streams.h"

#include <algorithm>
#include <cmath>
#include <optional>

// usage never returns, so the final lookup runs only for a name that was given; an empty value
// counts as given.
QString Arguments::required(const QString& name) const {
    if (!values.contains(name))
        usage(QString("manca l'opzione %1").arg(name));
    return values.value(name);
}

int Arguments::number(const QString& name, int fallback, int minimum, int maximum) const {
    if (!values.contains(name))
        return fallback;
    bool ok = false;
    // toInt fails when any part of the text is not a number, so "12pt" is a fault; both bounds
    // themselves are accepted.
    const int n = values.value(name).toInt(&ok);
    if (!ok || n < minimum || n > maximum)
        usage(QString("%1 vuole un numero intero da %2 a %3, non «%4»")
                  .arg(name)
                  .arg(minimum)
                  .arg(maximum)
                  .arg(values.value(name)));
    return n;
}

double Arguments::real(const QString& name) const {
    bool ok = false;
    const double n = required(name).toDouble(&ok);
    if (!ok || !std::isfinite(n))
        usage(QString("%1 vuole un numero, non «%2»").arg(name, values.value(name)));
    return n;
}

Arguments parse_arguments(const QStringList& words, const QList<OptionSpec>& options,
                          qsizetype file_arguments) {
    Arguments parsed;
    bool options_ended = false;
    // A fault before a request for help does not hide the help: the first fault is kept and told
    // once every word was read.
    std::optional<QString> fault;
    bool help = false;
    std::optional<Verbosity> chosen;
    // A list with neither -o nor -d leaves --skip-existing to the lookup below, where it is
    // unknown unless listed.
    const bool writes = std::any_of(options.begin(), options.end(),
                                    [](const OptionSpec& o) { return o.name == "-o" || o.name == "-d"; });
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        if (options_ended || !word.startsWith('-') || word == "-") {
            parsed.positional << word;
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        if (word == "--help" || word == "-h") {
            help = true;
            continue;
        }
        // Every subcommand's, so they are read here and not in its list.
        if (word == "--quiet" || word == "-q" || word == "--verbose" || word == "-v") {
            const Verbosity asked =
                word.startsWith("-q") || word == "--quiet" ? Verbosity::Quiet : Verbosity::Verbose;
            // Repeating the same choice is fine; quiet together with verbose, in either order, is
            // a fault.
            if (chosen && *chosen != asked)
                fault = fault.value_or(QString("--quiet e --verbose si escludono"));
            chosen = asked;
            continue;
        }
        // Every writing subcommand's (cli/skip_existing.h).
        if (word == "--skip-existing" && writes) {
            parsed.flags.insert(word);
            continue;
        }
        QString name = word;
        std::optional<QString> inline_value;
        // Only long options split at "=": "--text=a=b" gives "--text" and "a=b", while "-o=x" is
        // looked up whole.
        if (word.startsWith("--") && word.contains('=')) {
            name = word.section('=', 0, 0);
            inline_value = word.section('=', 1);
        }
        const auto known =
            std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) { return o.name == name; });
        if (known == options.end()) {
            fault = fault.value_or(QString("opzione sconosciuta: %1").arg(name));
            continue;
        }
        if (!known->takes_value) {
            if (inline_value)
                fault = fault.value_or(QString("l'opzione %1 non vuole un valore").arg(name));
            parsed.flags.insert(name);
            continue;
        }
        if (!inline_value) {
            if (i + 1 >= words.size()) {
                fault = fault.value_or(QString("l'opzione %1 vuole un valore").arg(name));
                continue;
            }
            // Stepping i past the value keeps the loop from reading it again as an option.
            inline_value = words[++i];
        }
        // A repeated option keeps its last value.
        parsed.values.insert(name, *inline_value);
    }
    if (help)
        throw HelpRequested{};
    if (fault)
        usage(*fault);
    if (chosen)
        set_verbosity(*chosen);
    // Before standard input is read: a command with nothing left to do reads nothing.
    if (parsed.values.contains("-o") && parsed.values["-o"] != "-")
        skip_if_complete(parsed, parsed.values["-o"],
                         file_arguments < 0 ? parsed.positional : parsed.positional.mid(0, file_arguments));
    // Words after the first file_arguments stay untouched: search passes 1, so a "-" as its text
    // remains a text.
    for (qsizetype i = 0; i < parsed.positional.size() && (file_arguments < 0 || i < file_arguments); ++i)
        parsed.positional[i] = input_file(parsed.positional[i]);
    if (parsed.values.contains("-o"))
        parsed.values["-o"] = output_file(parsed.values["-o"]);
    return parsed;
}

[[noreturn]] void usage(const QString& text) {
    throw UsageError(text.toStdString());
}
