#pragma once
// Removing what stopped work left, after the work has returned: "Annulla" on a split of thousands
// of pages must bring the window back at once, while unlinking what was already written takes
// hundreds of milliseconds. The leftovers are first put where the user no longer sees them (a
// hidden staging folder, engine/staging_folder.h); their removal runs here, one task after
// another on a thread of its own.

#include <chrono>
#include <functional>

namespace engine {

// Runs `task` soon on the cleanup thread. It must touch only what it owns: the work that handed
// it over has returned by then.
void clean_up_later(std::function<void()> task);

// Waits up to `timeout` for every task handed over so far to have run; whether they all have.
bool wait_for_cleanups(std::chrono::milliseconds timeout);
// The same without a limit.
void wait_for_cleanups();

} // namespace engine
