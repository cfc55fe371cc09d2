#pragma once
// Several pages per sheet, and saddle-stitched booklets: the document's pages drawn, scaled, on
// new sheets.

#include "engine/imposition.h"
#include "engine/work_progress.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

enum class NupOrder { Rows, Columns };

struct NupOptions {
    int per_sheet = 4;
    QString sheet = QStringLiteral("A4");
    NupOrder order = NupOrder::Rows; // left to right then down, or top to bottom then across

    // The counts offered, and the sheets by name; the command line takes the order's words.
    static constexpr std::array<int, 6> PER_SHEET{2, 4, 6, 8, 9, 16};
    static constexpr std::array<const char*, 3> SHEET_NAMES{"A4", "A3", "Letter"};
    static constexpr std::array<const char*, 2> ORDER_WORDS{"rows", "columns"};
};

struct BookletOptions {
    QString sheet = QStringLiteral("A4");
};

namespace ops {

// The sheet `name` (one of NupOptions::SHEET_NAMES) in points, portrait, or landscape when asked.
// Throws engine::Error for another name.
QSizeF sheet_size(const QString& name, bool landscape);

// The sheets of `pages` pages laid out `options.per_sheet` a sheet: 2 as 2 × 1, 4 as 2 × 2, 6 as
// 3 × 2, 8 as 4 × 2 (these three on landscape sheets), 9 as 3 × 3 and 16 as 4 × 4, in cells of
// equal size. Throws engine::Error for another count or sheet.
std::vector<engine::Sheet> nup_sheets(int pages, const NupOptions& options);

// The sides of a saddle-stitched booklet of `pages` pages on landscape sheets, two pages a side,
// blank pages added to a multiple of 4: for 8 pages the sides are 8|1, 2|7, 6|3, 4|5. Throws
// engine::Error for fewer than 2 pages or another sheet.
std::vector<engine::Sheet> booklet_sides(int pages, const BookletOptions& options);

// Makes the sheets the document's pages and writes it to `target` (which may be the very file
// `doc` came from). The pages' annotations, form fields and bookmarks come along where they fall
// (engine::impose_pages). Throws
// engine::Error; `target` is then untouched. `progress` counts the sheets.
void write_nup(engine::Document& doc, const NupOptions& options, const QString& target,
               const engine::WorkProgress& progress = {});
void write_booklet(engine::Document& doc, const BookletOptions& options, const QString& target,
                   const engine::WorkProgress& progress = {});

} // namespace ops
