#include "view/retired_threads.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace view {

namespace {

// Never destroyed: the joiner may still be waiting for a retired thread while the program exits.
struct Retired {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::thread> waiting;
    int joining = 0;
    bool joiner_started = false;
};

Retired& retired() {
    static Retired* state = new Retired;
    return *state;
}

// Joins the retired threads one after another, for as long as the program runs.
void join_retired() {
    Retired& state = retired();
    std::unique_lock lock(state.mutex);
    while (true) {
        state.changed.wait(lock, [&] { return !state.waiting.empty(); });
        std::thread next = std::move(state.waiting.front());
        state.waiting.pop_front();
        ++state.joining;
        lock.unlock();
        next.join();
        lock.lock();
        --state.joining;
        state.changed.notify_all();
    }
}

} // namespace

void retire_thread(std::thread thread) {
    if (!thread.joinable())
        return;
    Retired& state = retired();
    const std::lock_guard lock(state.mutex);
    state.waiting.push_back(std::move(thread));
    if (!state.joiner_started) {
        state.joiner_started = true;
        std::thread(join_retired).detach();
    }
    state.changed.notify_all();
}

bool wait_for_retired_threads(std::chrono::milliseconds timeout) {
    Retired& state = retired();
    std::unique_lock lock(state.mutex);
    return state.changed.wait_for(lock, timeout, [&] { return state.waiting.empty() && state.joining == 0; });
}

} // namespace view
