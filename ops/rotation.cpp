/*
 * Turns the selected pages in memory, one by one, then saves the document once to the target.
 */
#include "ops/rotation.h"

#include "engine/document.h"
#include "engine/page_rotation.h"
#include "engine/save.h"
#include "engine/work_progress.h"
#include "ops/page_selection.h"

namespace ops {

void write_rotation(engine::Document& doc, const RotationOptions& options, const QString& target,
                    const engine::WorkProgress& progress) {
    const std::vector<int> pages = parse_pages(options.pages, doc.page_count());
    const int total = int(pages.size());
    for (int n = 0; n < total; ++n) {
        progress.step(n + 1, total);
        // Relative to the page's present rotation: a page at 90 with an angle of 180 is set to
        // 270.
        engine::set_page_rotation(doc, pages[n], engine::page_rotation(doc, pages[n]) + options.angle);
    }
    // The last stop before `target` is written.
    progress.check();
    engine::save_document(doc, target);
}

} // namespace ops
