#pragma once
// Bounds for one piece of page work (a page drawn, a page's text read), and the flag that stops
// it from another thread.

#include "engine/error.h"
#include "engine/work_progress.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

namespace engine {

// A hostile page can make MuPDF work for ever, or unpack into gigabytes: past its budget the work
// stops and throws OverBudget. Zero in a field means no bound of that kind (the program's memory
// budget, memory_budget.h, holds in any case).
struct WorkBudget {
    std::chrono::milliseconds time{0};
    std::size_t memory = 0; // bytes the working thread may hold through MuPDF at once
};

// Raised (set to non-zero) by any thread, it stops the work that watches it within a few
// milliseconds; the work then throws Cancelled. The flag outlives the work it is given to.
using CancelFlag = std::atomic<int>;

// The work stopped by its cancel flag, or because the program is ending, throws engine::Cancelled
// (engine/work_progress.h).

// The work passed its budget of time or memory: the page is too complex to be handled. `limit`
// says which, in Italian ("più di 30 secondi di lavoro").
class OverBudget : public Error {
public:
    explicit OverBudget(const std::string& limit)
        : Error("la pagina è troppo complessa (" + limit + ")"), limit_(limit) {}
    const std::string& limit() const noexcept { return limit_; }

private:
    std::string limit_;
};

// The budget of one page's work for the program's own copies of documents: a page's text read for
// a search, a page drawn for printing, a preview or a picture file. 30 seconds and half of the
// program's memory budget, unless set (tests set a small one).
WorkBudget page_work_budget();
void set_page_work_budget(const WorkBudget& budget);

// Stops every piece of work in progress, on every thread, as if each one's flag were raised, and
// every piece begun from then on as soon as it starts; for the end of the program.
void cancel_all_work();

} // namespace engine
