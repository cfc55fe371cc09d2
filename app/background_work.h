#pragma once
// The one way an operation runs its document work: on a thread of its own, with a MuPDF context
// of that thread, while the window keeps painting; a progress display with "Annulla" through the
// prompt. Questions and boxes stay with the caller, on the user-interface thread.

#include "engine/work_progress.h"

#include <QString>

#include <functional>

class Prompt;
class QWidget;

// What the work counts as it reports its steps.
enum class WorkCount { Pages, Images };

// Runs `work` on a new thread and returns once it has ended, handling events meanwhile; input to
// `window` is held back until then, so no other operation starts in between. `work` must use no
// object of the caller's thread that the caller's thread may touch meanwhile, and no MuPDF object
// made on another thread: it opens its documents itself. The progress display of `prompt`,
// titled `title`, shows the steps `work` reports ("Pagina 1.234 di 20.000"), a moving bar while
// it reports none. Returns false when the user pressed "Annulla" before the work completed: it
// stopped, any file it was writing was dropped, and there is nothing to report. Otherwise true,
// or what `work` threw, thrown again on this thread.
bool run_in_background(Prompt& prompt, QWidget* window, const QString& title, WorkCount count,
                       const std::function<void(const engine::WorkProgress&)>& work);

// The label of a progress display at item `done` of `total` ("Pagina 3 di 20"); total 0 when
// the count is not known.
QString progress_label(WorkCount count, int done, int total);

// `n` with the Italian thousands separator: 1234567 as "1.234.567".
QString grouped_number(long long n);
