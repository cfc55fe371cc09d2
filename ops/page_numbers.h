#pragma once
// Page numbers, headers and Bates numbers: a line of real text on each chosen page, made from a
// pattern holding the page's number.

#include "engine/work_progress.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <array>

namespace engine {
class Document;
}

enum class NumberPosition { BottomCentre, BottomRight, BottomLeft, TopCentre, TopRight, TopLeft };

struct PageNumberOptions {
    // "{n}" is the page's number, "{N}" the last number given, "{n:06}" (or "{N:06}") the number
    // zero-padded to six digits, for Bates numbering; the rest stays as typed.
    QString format = QStringLiteral("{n}");
    int start = 1; // the number of the first page chosen; the others follow in order
    NumberPosition position = NumberPosition::BottomCentre;
    int size = 10;                           // points
    QString pages = QStringLiteral("tutte"); // a page selection, as parse_pages reads it

    static constexpr int SIZE_LOW = 6, SIZE_HIGH = 72;
    static constexpr int START_LOW = 0, START_HIGH = 999999999;
    // The positions in NumberPosition's order: the command line's words and the dialog's names.
    static constexpr std::array<const char*, 6> POSITION_WORDS{
        "basso-centro", "basso-destra", "basso-sinistra", "alto-centro", "alto-destra", "alto-sinistra"};
    static constexpr std::array<const char*, 6> POSITION_NAMES{"In basso al centro",  "In basso a destra",
                                                               "In basso a sinistra", "In alto al centro",
                                                               "In alto a destra",    "In alto a sinistra"};
};

namespace ops {

// `format` with number `n` of a run ending at `last` put in.
QString page_number_text(const QString& format, long long n, long long last);

// The fault of the options in Italian (an empty pattern, a size or start out of range), or an
// empty text when there is none.
QString page_number_options_problem(const PageNumberOptions& options);

// Where a line `width` points long starts on a page shown `page` points wide and high: its baseline
// 28 points (about a centimetre) in from the edges it is near.
QPointF page_number_baseline(QSizeF page, NumberPosition position, double width, double size);

// Writes the numbers on the chosen pages, in black, as text a reader extracts (the standard Latin
// face when it has every character, else an installed font that has them all), and saves the
// document to `target`. Throws PageSelectionError or engine::Error before anything is written;
// `target` is then untouched. `progress` counts the chosen pages.
void write_page_numbers(engine::Document& doc, const PageNumberOptions& options, const QString& target,
                        const engine::WorkProgress& progress = {});

} // namespace ops
