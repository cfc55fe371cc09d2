#pragma once
// What the tool says on standard error besides a failure's reason: warnings, each once, and with
// --verbose what each step did; --quiet leaves only the failure's reason.

#include <QString>

enum class Verbosity { Quiet, Normal, Verbose };

void set_verbosity(Verbosity level);
Verbosity verbosity();

// "zelkora-pdf: avviso: {text}", unless --quiet was given or the same warning was given before.
void warn(const QString& text);

// "zelkora-pdf: {text}", only with --verbose.
void tell(const QString& text);
