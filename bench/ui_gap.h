#pragma once
// The longest the user-interface thread goes without handling events while something runs: what
// a user feels as a frozen window. For any operation of the window, an opening or a scroll.

#include <functional>

namespace bench {

// Runs `work` on this (the user-interface) thread while a timer asks to be handled every
// millisecond, and gives the longest time in milliseconds between two of its ticks, counting
// from the start of `work` to its end: events handled in nested loops (a local event loop while
// a worker thread runs, a modal dialog) count as handled. Needs the application object.
double longest_ui_gap_ms(const std::function<void()>& work);

} // namespace bench
