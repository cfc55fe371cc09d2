#pragma once
// Printing a document: every page drawn as an image on a printer, fitted to its printable area.

#include "engine/work_progress.h"

#include <QList>
#include <QRect>
#include <QSize>

namespace engine {
class Document;
}
class QPrinter;

// Pages are rendered for the printer at this scale (144 pixels per inch) whatever its resolution.
inline constexpr double PRINT_SCALE = 2.0;

namespace view {

// Where a page image of `image` pixels goes in `viewport`: its whole width when the page is
// relatively wider than the viewport, its whole height otherwise (equal ratios included), sizes
// truncated to whole pixels, and centred in the other direction with the slack halved downwards.
QRect fit_page_rect(const QSize& image, const QRect& viewport);

// The pages `printer` was asked for, as page indexes in the order they go to it: every page, the
// ranges chosen in the print dialog (pages beyond the document left out), or `current` alone;
// last page first when the printer asks for that; and, when the printer cannot make copies
// itself, once per copy: the whole set again for collated copies, each page repeated otherwise.
QList<int> printed_pages(const QPrinter& printer, int page_count, int current);

// Prints the pages of `doc` the printer was asked for (printed_pages, `current` being the page in
// view), one printer page each, on `printer` as it is set up. Each page image is drawn into its
// fitted rectangle of the painter's viewport and the paint engine scales it to the printer's
// resolution, so no printer-sized copy of a page is ever made.
// Throws std::runtime_error when the printer cannot begin or no page was asked for, before
// anything is printed, and engine::Error when the document cannot be read; a page that fails
// ends the job with the pages printed before it, and its failure is thrown once the job is
// complete. `progress` counts the pages and can stop the job between them (engine::Cancelled):
// the job is then aborted, so nothing of it is printed.
void print_document(const engine::Document& doc, QPrinter& printer, int current = -1,
                    const engine::WorkProgress& progress = {});

} // namespace view
