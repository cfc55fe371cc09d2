/*
 * Crops pages by margins given for the page as it is shown, while the box that is set lies in the
 * page's own unrotated space. cropped_box carries the margins from shown sides to own sides, and
 * shown_area goes the other way, turning an own box into a shown rectangle for display and
 * messages. write_crop checks the options and the page selection first, sets the boxes page by
 * page and saves once at the end, so an error on the way comes before any writing.
 */
#include "ops/crop.h"

#include "engine/document.h"
#include "engine/error.h"
#include "engine/page_rotation.h"
#include "engine/save.h"
#include "ops/page_selection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace ops {

namespace {

// The sides in the order top, right, bottom, left; a quarter turn clockwise brings the page's own
// left side to the top of what is shown.
enum Side { TOP, RIGHT, BOTTOM, LEFT };

// Indexed by Side, so the order of the values must follow that enum.
std::array<double, 4> shown_margins(const CropOptions& options) {
    return {options.top * POINTS_PER_MM, options.right * POINTS_PER_MM, options.bottom * POINTS_PER_MM,
            options.left * POINTS_PER_MM};
}

// Moves side `own` (of the page's own space) of `box` by `by` points inwards.
void move_in(engine::PageBox& box, int own, double by) {
    // The page's own y grows upwards, so the top moves inwards by lowering y1. A negative `by`
    // moves the side outwards.
    switch (own) {
    case TOP:
        box.y1 -= by;
        break;
    case RIGHT:
        box.x1 -= by;
        break;
    case BOTTOM:
        box.y0 += by;
        break;
    default:
        box.x0 += by;
        break;
    }
}

// Rounded to whole millimetres: 595 points read as 210.
QString millimetres(double points) {
    return QString::number(points / POINTS_PER_MM, 'f', 0);
}

} // namespace

QString crop_options_problem(const CropOptions& options) {
    const std::array<std::pair<double, const char*>, 4> sides{{{options.top, "superiore"},
                                                               {options.right, "destro"},
                                                               {options.bottom, "inferiore"},
                                                               {options.left, "sinistro"}}};
    // Written as a negated range test so that NaN, which fails every comparison, is refused as
    // well.
    for (const auto& [value, name] : sides)
        if (!(value >= CropOptions::MARGIN_LOW && value <= CropOptions::MARGIN_HIGH))
            return QString("Il margine %1 deve essere tra %2 e %3 mm.")
                .arg(name)
                .arg(CropOptions::MARGIN_LOW)
                .arg(CropOptions::MARGIN_HIGH);
    return {};
}

engine::PageBox cropped_box(const engine::PageBox& visible, int rotation, const CropOptions& options,
                            const engine::PageBox& drawn) {
    const int turns = engine::normalized_rotation(rotation) / 90;
    const std::array<double, 4> margins = shown_margins(options);
    engine::PageBox box = options.to_content ? drawn : visible;
    // Must come before the margins are applied: with `to_content` they grow the box, and could
    // make an area out of a page that draws nothing.
    if (box.empty())
        return {};
    for (int shown = TOP; shown <= LEFT; ++shown) {
        // At 90 degrees `turns` is 1, so the shown top (0) is the own left (3) and the shown right
        // (1) is the own top (0). Adding 4 keeps the remainder from going negative.
        const int own = (shown - turns + 4) % 4;
        move_in(box, own, options.to_content ? -margins[size_t(shown)] : margins[size_t(shown)]);
    }
    // Margins around the content may reach past the visible area, and the crop may not.
    box = {std::max(box.x0, visible.x0), std::max(box.y0, visible.y0), std::min(box.x1, visible.x1),
           std::min(box.y1, visible.y1)};
    return box.empty() ? engine::PageBox{} : box;
}

QRectF shown_area(const engine::PageBox& visible, int rotation, const engine::PageBox& box) {
    const double w = visible.width(), h = visible.height();
    // The corners from the page's own top-left, y downwards, then turned as shown.
    const double u0 = box.x0 - visible.x0, u1 = box.x1 - visible.x0;
    // Own y grows upwards and shown y downwards, so the box's upper edge y1 gives the smaller v.
    const double v0 = visible.y1 - box.y1, v1 = visible.y1 - box.y0;
    switch (engine::normalized_rotation(rotation)) {
    case 90:
        // A quarter turn clockwise sends (u, v) to (h - v, u). On a page 100 wide and 200 high,
        // the corner area u 0 to 10, v 0 to 20 lands at x 180 to 200, y 0 to 10: the top left has
        // become the top right.
        return QRectF(QPointF(h - v1, u0), QPointF(h - v0, u1));
    case 180:
        return QRectF(QPointF(w - u1, h - v1), QPointF(w - u0, h - v0));
    case 270:
        return QRectF(QPointF(v0, w - u1), QPointF(v1, w - u0));
    default:
        return QRectF(QPointF(u0, v0), QPointF(u1, v1));
    }
}

void write_crop(engine::Document& doc, const CropOptions& options, const QString& target,
                const engine::WorkProgress& progress) {
    const QString problem = crop_options_problem(options);
    if (!problem.isEmpty())
        throw engine::Error(problem.toStdString());
    const std::vector<int> pages = parse_pages(options.pages, doc.page_count());
    const int total = int(pages.size());
    for (int n = 0; n < total; ++n) {
        progress.step(n + 1, total);
        const int page = pages[size_t(n)];
        const engine::PageBox visible = engine::visible_box(doc, page);
        const int rotation = engine::page_rotation(doc, page);
        engine::PageBox drawn;
        if (options.to_content) {
            drawn = engine::drawn_box(doc, page);
            // Skipped here because cropped_box would return an empty box, which below counts as
            // margins that leave nothing.
            if (drawn.empty())
                continue;
        }
        const engine::PageBox box = cropped_box(visible, rotation, options, drawn);
        if (box.empty()) {
            // Passing the visible box as the area gives the whole page's size as shown, with width
            // and height swapped at 90 and 270 degrees.
            const QRectF shown = shown_area(visible, rotation, visible);
            throw engine::Error(QString("I margini non lasciano nulla della pagina %1 (%2 × %3 mm).")
                                    .arg(page + 1)
                                    .arg(millimetres(shown.width()), millimetres(shown.height()))
                                    .toStdString());
        }
        engine::set_crop_box(doc, page, box);
    }
    // The last point at which the work can be stopped before the target is written.
    progress.check();
    engine::save_document(doc, target);
}

} // namespace ops
