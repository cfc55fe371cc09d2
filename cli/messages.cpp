#include "cli/messages.h"

#include "cli/own_errors.h"

#include <QSet>

#include <cstdio>

namespace {

Verbosity level = Verbosity::Normal;

void say(const QString& line) {
    const QByteArray bytes = (QStringLiteral("zelkora-pdf: ") + line + '\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), own_errors());
    std::fflush(own_errors());
}

} // namespace

void set_verbosity(Verbosity chosen) {
    level = chosen;
}

Verbosity verbosity() {
    return level;
}

void warn(const QString& text) {
    // A merge of ten damaged files, or a warning of every page, says it once: the line is there to
    // be read, not counted.
    static QSet<QString> given;
    if (level == Verbosity::Quiet || given.contains(text))
        return;
    given.insert(text);
    say("avviso: " + text);
}

void tell(const QString& text) {
    if (level == Verbosity::Verbose)
        say(text);
}
