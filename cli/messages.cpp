#include "cli/messages.h"

#include "cli/own_errors.h"

#include <QSet>
#include <QStringList>

#include <cstdio>
#include <mutex>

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

namespace {

// MuPDF's warnings come from the threads whose work gives them.
std::mutex warnings_lock;
QSet<QString> given;
QStringList held;

// With warnings_lock held.
void give(const QString& text) {
    // A merge of ten damaged files, or a warning of every page, says it once: the line is there to
    // be read, not counted.
    if (level == Verbosity::Quiet || given.contains(text))
        return;
    given.insert(text);
    say("avviso: " + text);
}

} // namespace

void warn(const QString& text) {
    const std::lock_guard<std::mutex> hold(warnings_lock);
    give(text);
}

namespace {

thread_local int dropping = 0;

} // namespace

EngineWarningsDropped::EngineWarningsDropped() {
    ++dropping;
}

EngineWarningsDropped::~EngineWarningsDropped() {
    --dropping;
}

void hold_engine_warning(const QString& text) {
    if (dropping > 0)
        return;
    const std::lock_guard<std::mutex> hold(warnings_lock);
    const QString line = "MuPDF: " + text;
    if (!held.contains(line))
        held << line;
}

void report_engine_warnings() {
    const std::lock_guard<std::mutex> hold(warnings_lock);
    for (const QString& line : held)
        give(line);
    held.clear();
}

void tell(const QString& text) {
    if (level == Verbosity::Verbose)
        say(text);
}
