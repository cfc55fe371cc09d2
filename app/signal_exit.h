#pragma once

// Makes SIGTERM, SIGINT and SIGHUP (a logout, `kill`, Ctrl+C in a terminal) end the event loop with
// the result of a normal close, so the program unwinds as when its window is closed and the run's
// temporary folder goes with it. Page work in progress on any thread (a drawing, a search) is
// stopped at once, and none starts afterwards, so a page that never ends cannot hold the program
// up. Call once, after the application object exists and before the main window is built. A
// second signal of the same kind ends the program at once, the system's default, should the first
// one find the program busy. Does nothing on systems without these signals.
void end_event_loop_on_signals();
