#pragma once
// How long a test waits for work the program does away from the test's own call (a document
// opened from the event loop, pages drawn or measured on the view's threads, a search, an edit)
// to show its result. The suite runs sanitized, every program beside the others, on machines
// that may be busy with more: work that takes a tenth of a second alone can take many seconds
// there. The bound is far above anything the work needs; it only ends a wait that would never
// end. Waits for the event loop alone (a focus, a resize) keep QTRY's own five seconds.
constexpr int WORK_WAIT_MS = 30'000;
