#pragma once
// The sizes overlay items may take on a page preview. Whatever the page's size, from a point to
// metres across, every item fits inside the preview that shows it, so the stamp made from what
// was seen stays on the page and no picture is made larger than the preview itself.

#include "overlay/signature_options.h"

#include <QSize>

// The signature's frame and padding: the item is this much larger than its content each way.
inline constexpr int SIGNATURE_FRAME = 8;
// The narrowest an image signature is shown, in pixels, where the preview is at least this wide.
inline constexpr int NARROWEST_SIGNATURE = 40;

namespace overlay {

// The width, at least 1 × 1, that an item's content may use inside `room` (the preview's size)
// once `frame` pixels are taken each way.
QSize room_inside(QSize room, int frame);

// An image of `image` pixels shown `wanted` pixels wide, kept in proportion and inside `room`:
// at least NARROWEST_SIGNATURE wide where the room allows it, never wider or taller than `room`,
// at least 1 × 1. A `wanted` width that is not a finite number counts as the widest.
QSize fit_image(QSize image, double wanted, QSize room);

} // namespace overlay

// Slider limits, in points, for an image signature's width on a page shown at `scale` preview
// pixels per point in `room` pixels of content: from the signature's narrowest width (or what
// makes NARROWEST_SIGNATURE pixels, when more) up to what the room shows, and never more than the
// signature's span of widths would give on a page shown at 1 pixel per point. Low never exceeds
// high.
struct SliderLimits {
    int low = SignatureOptions::WIDTH_LOW;
    int high = SignatureOptions::WIDTH_HIGH;
};

namespace overlay {

SliderLimits signature_width_limits(double scale, QSize room);

} // namespace overlay
