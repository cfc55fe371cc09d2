#pragma once
// A line on the terminal that says how far a long command has come; nothing when standard error
// is not a terminal, so scripts and logs get only what they asked for.

#include "engine/work_progress.h"

#include <QElapsedTimer>
#include <QString>

class ProgressLine {
public:
    explicit ProgressLine(QString what);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // "{what} 1.234 di 20.000", written over itself, at most ten times a second (and at the end).
    void step(int done, int total);
    // The work of a command, its steps reported on this line, which must outlive it.
    engine::WorkProgress work();

private:
    QString what_;
    bool shown_ = false;
    bool terminal_ = false;
    QElapsedTimer since_shown_;
};
