/*
 * Works out where each page lands on larger sheets, then has engine::impose_pages rebuild the
 * document that way and saves it. The layout functions are plain arithmetic on a page count and
 * options: they return sheets that pair 0-based page indexes with rectangles in points, measured
 * from the top left. The two writing functions change the document they are given, so after the
 * call it holds the sheets and not its former pages.
 */
#include "ops/nup.h"

#include "engine/document.h"
#include "engine/error.h"
#include "engine/save.h"

#include <algorithm>

namespace ops {

// The name is matched without regard to case; the sizes are portrait, and landscape swaps width
// and height.
QSizeF sheet_size(const QString& name, bool landscape) {
    QSizeF size;
    if (name.compare("A4", Qt::CaseInsensitive) == 0)
        size = QSizeF(595.276, 841.89);
    else if (name.compare("A3", Qt::CaseInsensitive) == 0)
        size = QSizeF(841.89, 1190.551);
    else if (name.compare("Letter", Qt::CaseInsensitive) == 0)
        size = QSizeF(612, 792);
    else
        throw engine::Error(QString("foglio sconosciuto: «%1» (A4, A3 o Letter)").arg(name).toStdString());
    return landscape ? size.transposed() : size;
}

std::vector<engine::Sheet> nup_sheets(int pages, const NupOptions& options) {
    int columns = 0, rows = 0;
    switch (options.per_sheet) {
    case 2:
        columns = 2, rows = 1;
        break;
    case 4:
        columns = 2, rows = 2;
        break;
    case 6:
        columns = 3, rows = 2;
        break;
    case 8:
        columns = 4, rows = 2;
        break;
    case 9:
        columns = 3, rows = 3;
        break;
    case 16:
        columns = 4, rows = 4;
        break;
    default:
        throw engine::Error(
            QString("pagine per foglio: 2, 4, 6, 8, 9 o 16, non %1").arg(options.per_sheet).toStdString());
    }
    // Only a grid wider than it is tall turns the sheet: 2 per A4 sheet gives cells of 420.945 by
    // 595.276 points.
    const QSizeF size = sheet_size(options.sheet, columns > rows);
    const double cell_width = size.width() / columns, cell_height = size.height() / rows;
    std::vector<engine::Sheet> sheets;
    // The last sheet may be part empty: 10 pages at 4 per sheet start sheets at 0, 4 and 8, the
    // last with two pages. No pages give no sheets.
    for (int first = 0; first < pages; first += options.per_sheet) {
        engine::Sheet sheet{size, {}};
        for (int place = 0; place < options.per_sheet && first + place < pages; ++place) {
            // With 6 per sheet (3 columns, 2 rows), place 4 is column 1, row 1 by rows, but column
            // 2, row 0 by columns.
            const int column = options.order == NupOrder::Rows ? place % columns : place / rows;
            const int row = options.order == NupOrder::Rows ? place / columns : place % rows;
            sheet.pages.push_back(
                {first + place, QRectF(column * cell_width, row * cell_height, cell_width, cell_height)});
        }
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

std::vector<engine::Sheet> booklet_sides(int pages, const BookletOptions& options) {
    if (pages < 2)
        throw engine::Error(
            QString("un libretto vuole almeno 2 pagine; il documento ne ha %1").arg(pages).toStdString());
    const QSizeF size = sheet_size(options.sheet, true);
    // Rounded up to a multiple of 4, since a folded sheet carries four pages: 5 becomes 8, and 8
    // stays 8.
    const int total = (pages + 3) / 4 * 4;
    const QRectF left(0, 0, size.width() / 2, size.height());
    const QRectF right(size.width() / 2, 0, size.width() / 2, size.height());
    // Page numbers past the document's are the blank pages added at its end.
    const auto page = [pages](int number) { return number <= pages ? number - 1 : -1; };
    std::vector<engine::Sheet> sides;
    // Each round makes the front and back of one sheet, outermost first; the two numbers on a side
    // add up to total + 1. For 6 pages total is 8, and the sides are blank|1, 2|blank, 6|3, 4|5.
    for (int k = 0; k < total / 4; ++k) {
        sides.push_back({size, {{page(total - 2 * k), left}, {page(2 * k + 1), right}}});
        sides.push_back({size, {{page(2 * k + 2), left}, {page(total - 2 * k - 1), right}}});
    }
    return sides;
}

void write_nup(engine::Document& doc, const NupOptions& options, const QString& target,
               const engine::WorkProgress& progress) {
    // The layout is complete before impose_pages starts, so a refused count or sheet name throws
    // while the document is still unchanged.
    engine::impose_pages(doc, nup_sheets(doc.page_count(), options), progress);
    engine::save_document(doc, target);
}

void write_booklet(engine::Document& doc, const BookletOptions& options, const QString& target,
                   const engine::WorkProgress& progress) {
    engine::impose_pages(doc, booklet_sides(doc.page_count(), options), progress);
    engine::save_document(doc, target);
}

} // namespace ops
