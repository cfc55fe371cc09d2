#include "engine/detail/work_cookie.h"

#include "engine/memory_budget.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::detail {

// One thread watches every cookie in use: it raises a cookie's abort when its time is past or
// its cancel flag is up. MuPDF polls the abort between operators and display-list items, so
// work stops within milliseconds of the flag.
class CookieWatch {
public:
    static CookieWatch& instance() {
        // Never destroyed: work on other threads may still end while the program exits.
        static CookieWatch* watch = new CookieWatch;
        return *watch;
    }

    void add(WorkCookie* cookie) {
        {
            const std::lock_guard lock(mutex_);
            cookies_.push_back(cookie);
            if (ending_)
                stop(cookie, WorkCookie::Reason::Cancelled);
        }
        wake_.notify_one();
    }
    void remove(WorkCookie* cookie) {
        const std::lock_guard lock(mutex_);
        cookies_.erase(std::remove(cookies_.begin(), cookies_.end(), cookie), cookies_.end());
    }
    void stop_all() {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        for (WorkCookie* cookie : cookies_)
            stop(cookie, WorkCookie::Reason::Cancelled);
    }
    static void stop(WorkCookie* cookie, WorkCookie::Reason reason) {
        WorkCookie::Reason none = WorkCookie::Reason::None;
        cookie->reason_.compare_exchange_strong(none, reason);
        // MuPDF reads the field as a plain int from the working thread.
        std::atomic_ref<int>(cookie->cookie_.abort).store(1, std::memory_order_relaxed);
    }

private:
    CookieWatch() {
        std::thread([this] { watch(); }).detach();
    }

    void watch() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (cookies_.empty())
                wake_.wait(lock, [this] { return !cookies_.empty(); });
            else
                wake_.wait_for(lock, POLL);
            const auto now = std::chrono::steady_clock::now();
            for (WorkCookie* cookie : cookies_) {
                if ((cookie->cancel_ && cookie->cancel_->load(std::memory_order_relaxed)) ||
                    (cookie->scope_cancel_ && cookie->scope_cancel_->cancelled()))
                    stop(cookie, WorkCookie::Reason::Cancelled);
                else if (cookie->budget_.time.count() > 0 && now >= cookie->deadline_)
                    stop(cookie, WorkCookie::Reason::Time);
            }
        }
    }

    static constexpr std::chrono::milliseconds POLL{10};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<WorkCookie*> cookies_;
    bool ending_ = false; // the program is ending: new work stops at once too
};

WorkCookie::WorkCookie(const WorkBudget& budget, const CancelFlag* cancel)
    : budget_(budget), cancel_(cancel), scope_cancel_(WorkScope::current().cancel),
      deadline_(std::chrono::steady_clock::now() + budget.time) {
    if (budget.memory > 0)
        limit_.emplace(budget.memory);
    if ((cancel_ && cancel_->load(std::memory_order_relaxed)) ||
        (scope_cancel_ && scope_cancel_->cancelled()))
        CookieWatch::stop(this, Reason::Cancelled);
    CookieWatch::instance().add(this);
}

WorkCookie::~WorkCookie() {
    CookieWatch::instance().remove(this);
}

void WorkCookie::throw_if_stopped() const {
    switch (reason_.load()) {
    case Reason::Cancelled:
        throw Cancelled();
    case Reason::Time:
        throw OverBudget("più di " + std::to_string((budget_.time.count() + 999) / 1000) +
                         " secondi di lavoro");
    case Reason::None:
        break;
    }
    if (limit_ && limit_->exceeded())
        throw OverBudget("più di " + std::to_string(budget_.memory >> 20) + " MB di memoria");
}

} // namespace engine::detail

namespace engine {

namespace {
std::mutex budget_mutex;
std::optional<WorkBudget> set_budget;
} // namespace

WorkBudget page_work_budget() {
    const std::lock_guard lock(budget_mutex);
    if (set_budget)
        return *set_budget;
    return WorkBudget{std::chrono::seconds(30), memory_budget() / 2};
}

void set_page_work_budget(const WorkBudget& budget) {
    const std::lock_guard lock(budget_mutex);
    set_budget = budget;
}

void cancel_all_work() {
    detail::CookieWatch::instance().stop_all();
}

} // namespace engine
