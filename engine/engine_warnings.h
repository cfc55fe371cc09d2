#pragma once
// MuPDF's warnings about the files it reads and writes ("trying to repair broken xref"), in its
// own English words: dropped unless a listener is set, as in the window, which shows what went
// wrong in its own boxes; the command line reports them on standard error.

#include <QString>

#include <functional>

namespace engine {

// Passes each warning of every thread's MuPDF context to `listener` from now on (an empty one
// drops them again). MuPDF's count of a warning repeated ("... repeated 3 times...") is not
// passed. `listener` is called on the thread whose work gave the warning, and may be called from
// several threads at once.
void hear_engine_warnings(std::function<void(const QString&)> listener);

} // namespace engine
