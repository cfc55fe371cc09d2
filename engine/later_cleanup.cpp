/*
 * Runs the tasks handed to it one at a time, in the order they came, on a detached thread that the
 * first task starts. The queue and both flags sit under one mutex, which is released while a task
 * runs so that more can be queued meanwhile.
 */
#include "engine/later_cleanup.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace engine {

namespace {

// Never destroyed: the thread may still be removing files while the program exits.
struct Cleanups {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> waiting;
    bool running = false; // a task is being run
    bool started = false;
};

Cleanups& cleanups() {
    static Cleanups* state = new Cleanups;
    return *state;
}

void run_cleanups() {
    Cleanups& state = cleanups();
    std::unique_lock lock(state.mutex);
    while (true) {
        state.changed.wait(lock, [&] { return !state.waiting.empty(); });
        std::function<void()> task = std::move(state.waiting.front());
        state.waiting.pop_front();
        state.running = true;
        lock.unlock();
        task();
        // What the task owned goes before it counts as done.
        task = nullptr;
        lock.lock();
        state.running = false;
        state.changed.notify_all();
    }
}

// An empty queue is not enough: a task leaves it before it runs, and `running` covers that time.
bool all_done(const Cleanups& state) {
    return state.waiting.empty() && !state.running;
}

} // namespace

void clean_up_later(std::function<void()> task) {
    Cleanups& state = cleanups();
    const std::lock_guard lock(state.mutex);
    state.waiting.push_back(std::move(task));
    if (!state.started) {
        state.started = true;
        std::thread(run_cleanups).detach();
    }
    // The cleanup thread and the waiters share this condition, so waking just one could wake the
    // wrong one.
    state.changed.notify_all();
}

bool wait_for_cleanups(std::chrono::milliseconds timeout) {
    Cleanups& state = cleanups();
    std::unique_lock lock(state.mutex);
    return state.changed.wait_for(lock, timeout, [&] { return all_done(state); });
}

// Not to be called from a task: its own `running` flag would keep it waiting forever.
void wait_for_cleanups() {
    Cleanups& state = cleanups();
    std::unique_lock lock(state.mutex);
    state.changed.wait(lock, [&] { return all_done(state); });
}

} // namespace engine
