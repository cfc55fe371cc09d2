#pragma once
// What the tool says on standard error besides a failure's reason: warnings, each once, and with
// --verbose what each step did; --quiet leaves only the failure's reason.

#include <QString>

enum class Verbosity { Quiet, Normal, Verbose };

void set_verbosity(Verbosity level);
Verbosity verbosity();

// "zelkora-pdf: avviso: {text}", unless --quiet was given or the same warning was given before.
// From any thread.
void warn(const QString& text);

// MuPDF's warning `text`, in its own words, kept until the command ends (from any thread):
// report_engine_warnings() then gives each once, as "zelkora-pdf: avviso: MuPDF: {text}", when
// the command did its work. A command that fails drops them: its one line says why.
void hold_engine_warning(const QString& text);
void report_engine_warnings();

// While one lives, MuPDF's warnings on this thread are dropped: those of a file the tool only
// looks at for itself (an output already there, --skip-existing) are not the user's input's.
class EngineWarningsDropped {
public:
    EngineWarningsDropped();
    ~EngineWarningsDropped();
    EngineWarningsDropped(const EngineWarningsDropped&) = delete;
    EngineWarningsDropped& operator=(const EngineWarningsDropped&) = delete;
};

// "zelkora-pdf: {text}", only with --verbose.
void tell(const QString& text);
