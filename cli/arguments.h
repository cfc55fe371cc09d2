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
// options. Throws UsageError for an option not in the list or one whose value is missing.
Arguments parse_arguments(const QStringList& words, const QList<OptionSpec>& options);
