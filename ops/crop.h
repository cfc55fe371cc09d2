#pragma once
// Cropping chosen pages of a document: their CropBox set inside the area they show, by margins or
// around what they draw.

#include "engine/page_boxes.h"
#include "engine/work_progress.h"

#include <QRectF>
#include <QString>

struct CropOptions {
    // Millimetres taken off each side of the page as it is shown (its rotation counted); with
    // `to_content`, the room left around what the page draws instead.
    double top = 0, right = 0, bottom = 0, left = 0;
    bool to_content = false;
    QString pages = QStringLiteral("tutte"); // a page selection, as parse_pages reads it
    bool operator==(const CropOptions&) const = default;

    // What each margin may be, both ends included.
    static constexpr double MARGIN_LOW = 0, MARGIN_HIGH = 500;
    static constexpr const char* CONTENT_CHOICE = "Ritaglia ai margini del contenuto";
};

namespace ops {

inline constexpr double POINTS_PER_MM = 72.0 / 25.4;

// The margins' fault in Italian (one outside its range), or an empty text when there is none.
QString crop_options_problem(const CropOptions& options);

// The crop of a page that shows `visible` turned by `rotation` degrees clockwise: `visible` less
// the margins, or with `to_content` the page's `drawn` box with the margins around it, within
// `visible`. An empty box when the margins leave nothing (or the page draws nothing).
engine::PageBox cropped_box(const engine::PageBox& visible, int rotation, const CropOptions& options,
                            const engine::PageBox& drawn = {});

// `box`, in the page's own space, as an area of the page as it is shown: points from its top-left
// corner, y growing downwards.
QRectF shown_area(const engine::PageBox& visible, int rotation, const engine::PageBox& box);

// Crops the selected pages and writes the document to `target` (which may be the very file `doc`
// came from). With `to_content`, a page that draws nothing keeps its size. Throws
// PageSelectionError, or engine::Error naming the first page the margins leave nothing of, before
// anything is written; `target` is then untouched. `progress` counts the selected pages and can
// stop the work between them (engine::Cancelled).
void write_crop(engine::Document& doc, const CropOptions& options, const QString& target,
                const engine::WorkProgress& progress = {});

} // namespace ops
