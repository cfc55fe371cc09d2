#include "app/program_end.h"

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
    return code;
}
