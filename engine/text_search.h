#pragma once
// MuPDF's text search of one page.

#include "engine/work_budget.h"

#include <QString>

namespace engine {

class Document;

// How many places on page `index` of `doc` hold `needle`, counted up to `limit` (at least 1), as
// MuPDF's page text search finds them with its default options: letter case, ligatures, spacing
// and hyphenation at line ends are matched the way MuPDF matches them. An empty needle is found
// nowhere. Throws engine::Error when the page cannot be loaded or its text cannot be read
// (PasswordRequired while the document is locked). Reading the page's text is bounded by
// page_work_budget() (OverBudget past it) and stops when `cancel` is raised (Cancelled).
int count_text_on_page(const Document& doc, int index, const QString& needle, int limit = 1,
                       const CancelFlag* cancel = nullptr);

} // namespace engine
