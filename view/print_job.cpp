#include "view/print_job.h"

#include "engine/work_progress.h"

#include "engine/document.h"
#include "engine/work_budget.h"

#include <QImage>
#include <QPageRanges>
#include <QPainter>
#include <QPrinter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

#ifdef Q_OS_WIN
const char* const SPOOL_NOT_STARTED = "Impossibile avviare lo spool di stampa di Windows.";
#else
const char* const SPOOL_NOT_STARTED = "Impossibile avviare lo spool di stampa del sistema.";
#endif

} // namespace

namespace view {

QRect fit_page_rect(const QSize& image, const QRect& viewport) {
    const int vx = viewport.x();
    const int vy = viewport.y();
    // An invalid viewport counts as an empty one rather than giving negative sizes.
    const int vw = std::max(0, viewport.width());
    const int vh = std::max(0, viewport.height());
    const double rs = double(std::max(0, image.width())) / double(std::max(1, image.height()));
    const double rt = double(vw) / double(std::max(1, vh));
    if (rs > rt) {
        const int w = vw;
        const int h = int(std::trunc(w / rs));
        return QRect(vx, vy + int(std::floor((vh - h) / 2.0)), w, h);
    }
    const int h = vh;
    const int w = int(std::trunc(h * rs));
    return QRect(vx + int(std::floor((vw - w) / 2.0)), vy, w, h);
}

QList<int> printed_pages(const QPrinter& printer, int page_count, int current) {
    QList<int> set;
    switch (printer.printRange()) {
    case QPrinter::CurrentPage:
        if (current >= 0 && current < page_count)
            set << current;
        break;
    case QPrinter::PageRange:
        for (const QPageRanges::Range& range : printer.pageRanges().toRangeList())
            for (int number = std::max(1, range.from); number <= std::min(range.to, page_count); ++number)
                set << number - 1;
        break;
    default:
        for (int index = 0; index < page_count; ++index)
            set << index;
        break;
    }
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(set.begin(), set.end());
    const int copies = std::max(1, printer.copyCount());
    if (copies == 1 || printer.supportsMultipleCopies())
        return set;
    QList<int> copied;
    if (printer.collateCopies()) {
        for (int copy = 0; copy < copies; ++copy)
            copied << set;
    } else {
        for (int index : set)
            for (int copy = 0; copy < copies; ++copy)
                copied << index;
    }
    return copied;
}

void print_document(const engine::Document& doc, QPrinter& printer, int current,
                    const engine::WorkProgress& progress) {
    // Read before the job starts: a document that cannot be read at all, a locked one among
    // them, must not send an empty job to the spooler.
    const QList<int> pages = printed_pages(printer, doc.page_count(), current);
    if (pages.isEmpty())
        throw std::runtime_error("nessuna pagina del documento nell'intervallo scelto");

    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error(SPOOL_NOT_STARTED);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    try {
        bool first = true;
        int printed = 0;
        for (int index : pages) {
            progress.step(++printed, int(pages.size()));
            // Rendered before its sheet is started, so a page that fails leaves no blank sheet.
            QImage image;
            try {
                image = doc.render_page(index, PRINT_SCALE);
            } catch (const engine::OverBudget& e) {
                // Said with the page's number: the pages before it are printed.
                throw engine::Error("la pagina " + std::to_string(index + 1) +
                                    " è troppo complessa per la stampa (" + e.limit() + ")");
            }
            if (!std::exchange(first, false) && !printer.newPage())
                throw std::runtime_error("impossibile iniziare una nuova pagina sulla stampante");
            painter.drawImage(fit_page_rect(image.size(), painter.viewport()), image);
        }
    } catch (const engine::Cancelled&) {
        // Stopped by the user: nothing of the job is to reach the printer.
        printer.abort();
        painter.end();
        throw;
    } catch (...) {
        // The pages drawn so far make up the job; it is completed, never aborted.
        painter.end();
        throw;
    }
    if (!painter.end())
        throw std::runtime_error("impossibile completare il lavoro di stampa");
}

} // namespace view
