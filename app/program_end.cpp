#include "app/program_end.h"

#include "engine/work_budget.h"
#include "view/render_worker.h"

#include <chrono>
#include <cstdlib>

namespace {

// MuPDF polls its abort flag between operators, so stopped work ends within milliseconds; this
// leaves room for a slow machine while keeping the end of the program prompt.
constexpr std::chrono::milliseconds LONGEST_WAIT{500};

} // namespace

int end_background_work(int code) {
    engine::cancel_all_work();
    if (!RenderWorker::wait_for_retired(LONGEST_WAIT))
        std::_Exit(code);
    return code;
}
