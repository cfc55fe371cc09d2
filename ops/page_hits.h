#pragma once
// Every place of a text on every page of a PDF, found on as many threads as there are cores.

#include "engine/secret.h"
#include "engine/text_hits.h"
#include "engine/work_progress.h"

#include <QString>

#include <vector>

namespace ops {

// The places of `text` on each page of the PDF at `path` (unlocked with `password` when it is
// protected), indexed by page, as engine::TextHitSession::hits gives them: the find bar's
// matching. The calling thread searches with a copy of its own and, for a long document, helper
// threads each with a copy opened on the pages the first one read. `progress` counts the pages
// searched, is reported on the calling thread and stops every thread; the failure of the first
// page that cannot be searched is thrown, as one thread would meet it.
std::vector<std::vector<engine::TextHit>> find_hits_on_pages(const QString& path,
                                                             const engine::Secret& password,
                                                             const QString& text,
                                                             const engine::WorkProgress& progress);

} // namespace ops
