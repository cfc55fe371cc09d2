#pragma once
// The end of the program: page work that other threads still do is stopped, never waited for long.

// At the end of the program, once the main window is gone: stops the page work still running on
// other threads (a render worker let go while drawing a page that never ends) and waits for it a
// moment. Returns `code` when it has all ended; otherwise ends the process at once with `code`,
// rather than tear down what that work still uses, so the program never outlives its window by
// more than that moment.
int end_background_work(int code);
