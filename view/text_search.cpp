#include "view/text_search.h"

#include "engine/document.h"
#include "engine/text_search.h"
#include "engine/work_budget.h"
#include "engine/work_progress.h"

#include <string>

QList<int> find_text_pages(const engine::Document& doc, const QString& text,
                           const engine::WorkProgress& progress) {
    QList<int> hits;
    const int pages = doc.page_count();
    const engine::PageTextSearch search(doc);
    for (int index = 0; index < pages; ++index) {
        progress.step(index + 1, pages);
        // One place is enough to make a page a hit; where the others are is not used.
        int found = 0;
        try {
            found = search.count(index, text, 1);
        } catch (const engine::OverBudget& e) {
            // Said with the page's number, so the user knows which page stopped the search.
            throw engine::Error("la pagina " + std::to_string(index + 1) +
                                " è troppo complessa per la ricerca (" + e.limit() + ")");
        }
        if (found > 0)
            hits.append(index + 1);
    }
    return hits;
}
