#pragma once
// Pages drawn at the screen's device pixel ratio: the view lays its column out in
// device-independent pixels and asks for the pixels of the screen.

#include <QRect>
#include <QSize>

namespace view {

// The part `area` of a page image `image` pixels large (device-independent pixels at the zoom)
// in the pixels of the same page's raster at the zoom times `ratio`, `device` pixels large. Each
// edge goes to the nearest raster pixel and the image's own edges to the raster's, so areas that
// meet in the image meet in the raster without a gap or an overlap, and together cover it.
QRect device_area(const QRect& area, const QSize& image, const QSize& device, double ratio);

} // namespace view
