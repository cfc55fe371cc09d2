/*
 * Redraws one progress line in place on the tool's own error stream and erases it on destruction.
 * Whether to draw is settled in the constructor, so the verbosity must be set before.
 */
#include "cli/progress_line.h"

#include "cli/messages.h"
#include "cli/own_errors.h"

#include <QLocale>

#include <cstdio>
#include <unistd.h>

ProgressLine::ProgressLine(QString what)
    : what_(std::move(what)), terminal_(isatty(STDERR_FILENO) == 1 && verbosity() != Verbosity::Quiet) {}

ProgressLine::~ProgressLine() {
    if (shown_) {
        std::fputs("\r\033[K", own_errors());
        std::fflush(own_errors());
    }
}

void ProgressLine::step(int done, int total) {
    // The first step and the last one, where done equals total, pass whatever the time; others
    // within 100 ms of the last drawing are dropped.
    if (!terminal_ || (shown_ && done != total && since_shown_.isValid() && since_shown_.elapsed() < 100))
        return;
    since_shown_.start();
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    const QByteArray line =
        QString("\r%1 %2 di %3").arg(what_, italian.toString(done), italian.toString(total)).toUtf8();
    std::fputs(line.constData(), own_errors());
    std::fflush(own_errors());
    shown_ = true;
}

engine::WorkProgress ProgressLine::work() {
    engine::WorkProgress progress;
    progress.report = [this](int done, int total) { step(done, total); };
    return progress;
}
