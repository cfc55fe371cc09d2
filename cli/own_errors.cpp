/*
 * On the first call, copies the standard error descriptor into a line-buffered stream, then points
 * `stderr` at /dev/null; later calls return the same stream.
 */
#include "cli/own_errors.h"

#include <unistd.h>

std::FILE* own_errors() {
    static std::FILE* const own = [] {
        const int copy = ::dup(STDERR_FILENO);
        std::FILE* stream = copy >= 0 ? ::fdopen(copy, "w") : nullptr;
        if (!stream)
            return stderr; // nothing to keep apart: the libraries' words still show
        std::setvbuf(stream, nullptr, _IOLBF, 0);
        if (std::FILE* nowhere = std::fopen("/dev/null", "w"))
            stderr = nowhere;
        return stream;
    }();
    return own;
}
