#pragma once
// Threads whose owner has let them go: a reader of a document no longer shown may still be
// reading a long page tree or dropping its copy, and the window must not wait for that.

#include <chrono>
#include <thread>

namespace view {

// Takes `thread` over and joins it later on a thread of its own. Its work must have been told to
// stop, and must touch only what it owns or shares (never its former owner), since the owner may
// be gone before it ends.
void retire_thread(std::thread thread);

// Waits up to `timeout` for every retired thread to have ended; whether they all have.
bool wait_for_retired_threads(std::chrono::milliseconds timeout);

} // namespace view
