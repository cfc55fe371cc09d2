#pragma once
// Waiting for work that runs on a thread of its own while the window goes on painting.

#include <functional>

class QWidget;

namespace view {

// Runs `work` on a new thread (whose MuPDF context is its own) and returns once it has ended,
// handling this thread's events meanwhile; input to the window of `widget` is held back until
// then. Throws on this thread what `work` threw. `work` uses no MuPDF object of another thread.
void wait_off_thread(QWidget* widget, const std::function<void()>& work);

} // namespace view
