#pragma once
// A line of semi-transparent red text written on every page of a document.

#include "engine/work_progress.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <array>

namespace engine {
class Document;
}

enum class WatermarkPosition { Centre, Top, Bottom };

struct WatermarkOptions {
    QString text = QStringLiteral("Zelkora"); // used as typed, not trimmed
    int size = 48;                            // points
    int opacity = 18;                         // hundredths of full opacity
    int angle = 35;                           // degrees counter-clockwise, about the baseline start
    WatermarkPosition position = WatermarkPosition::Centre;

    // The values the dialog and the command line accept, both ends included.
    static constexpr int SIZE_LOW = 8, SIZE_HIGH = 120;
    static constexpr int OPACITY_LOW = 5, OPACITY_HIGH = 70;
    static constexpr int ANGLE_LOW = -90, ANGLE_HIGH = 90;
    // The positions' names in WatermarkPosition's order, as the dialog lists them; the command line
    // takes them in lower case.
    static constexpr std::array<const char*, 3> POSITION_NAMES{"Centro", "Alto", "Basso"};
};

namespace ops {

// Where the baseline starts on a page shown `page` points wide and high, from its top-left corner:
// 140 points left of the middle, at half the height ("Centro"), 0.18 of it ("Alto") or 0.82 ("Basso").
QPointF watermark_baseline(QSizeF page, WatermarkPosition position);

// Writes the watermark on every page of `doc`, placed and turned relative to each page as it is
// shown, in fill colour RGB (0.85, 0.05, 0.05) at the fill opacity asked for, and saves the
// document to `target` (which may be the very file `doc` came from). The face is the standard
// Latin one when it has every character, else an installed font that has them all.
// Throws engine::Error (also when no installed font can show the text); `target` is then untouched.
// `progress` counts the pages and can stop the work between them (engine::Cancelled).
void write_watermark(engine::Document& doc, const WatermarkOptions& options, const QString& target,
                     const engine::WorkProgress& progress = {});

} // namespace ops
