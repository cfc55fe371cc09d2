#pragma once
// Reading one subcommand's words: its options (with or without a value) and its other arguments.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <stdexcept>

// A command line that does not say what the tool should do; what() is an Italian sentence.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws UsageError with `text`: what a command line got wrong, said before any work starts.
[[noreturn]] void usage(const QString& text);

// The subcommand's help was asked for ("--help" or "-h" where an option may stand): the tool prints
// it and ends with 0, having done nothing else.
struct HelpRequested {};

// A failure whose exit status is not the tool's usual 1: search ends with 2, as grep does, since
// its 1 means "not found". what() is the failure's Italian details.
class FailureWithStatus : public std::runtime_error {
public:
    FailureWithStatus(int status, const QString& details)
        : std::runtime_error(details.toStdString()), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

struct OptionSpec {
    QString name;            // as typed: "-o", "--pages"
    bool takes_value = true; // otherwise a flag
};

struct Arguments {
    QStringList positional;
    QHash<QString, QString> values;
    QSet<QString> flags;

    bool has(const QString& name) const { return values.contains(name) || flags.contains(name); }
    // The value of `name`; throws UsageError when it was not given.
    QString required(const QString& name) const;
    QString value(const QString& name, const QString& fallback = {}) const {
        return values.value(name, fallback);
    }
    // The value of `name` as a whole number within [minimum, maximum]; `fallback` when not given.
    // Throws UsageError when it is no such number.
    int number(const QString& name, int fallback, int minimum, int maximum) const;
    // The same for a number with decimals.
    double real(const QString& name) const;
};

// Reads `words` against `options`: "--name value", "--name=value", "-o value"; "--" ends the
// options, and a word after an option that takes a value is that value whatever it looks like
// ("--text --help" is the text "--help"); "-" alone is an argument (standard input or output).
// "--quiet"/"-q" and "--verbose"/"-v" are every subcommand's and set cli/messages.h's verbosity.
// Throws HelpRequested at "--help" or "-h" in an option's place, whatever came before it, and
// UsageError for an option not in the list or one whose value is missing.
// The first `file_arguments` arguments (all when negative) name files: "-" among them stands for
// standard input and "-o -" for standard output, each replaced by the file that holds its bytes
// (cli/standard_streams.h); a subcommand whose later arguments are texts says how many come first.
Arguments parse_arguments(const QStringList& words, const QList<OptionSpec>& options,
                          qsizetype file_arguments = -1);
