#include "app/program_end.h"

#include "engine/later_cleanup.h"
#include "engine/work_budget.h"
#include "view/render_worker.h"
#include "view/retired_threads.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

// MuPDF polls its abort flag between operators, so stopped work ends within milliseconds; this
// leaves room for a slow machine while keeping the end of the program prompt.
constexpr std::chrono::milliseconds LONGEST_WAIT{500};
// Removing the thousands of files of a stopped split takes about as long as writing them did.
constexpr std::chrono::milliseconds CLEANUP_WAIT{10000};

} // namespace

int end_background_work(int code) {
    engine::cancel_all_work();
    const auto until = std::chrono::steady_clock::now() + LONGEST_WAIT;
    if (!RenderWorker::wait_for_retired(LONGEST_WAIT))
        std::_Exit(code);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (!view::wait_for_retired_threads(std::max(left, std::chrono::milliseconds(0))))
        std::_Exit(code);
    // Files of stopped work still being removed: left to the next start (its journal names
    // them) rather than keeping the program from ending.
    if (!engine::wait_for_cleanups(CLEANUP_WAIT))
        std::_Exit(code);
    return code;
}
