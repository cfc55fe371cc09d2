/*
 * Scales a rectangle edge by edge, not by origin and size, so two areas that share an edge get the
 * same raster coordinate for it.
 */
#include "view/device_area.h"

#include <algorithm>
#include <cmath>

namespace view {

namespace {

int device_edge(int edge, int length, int device_length, double ratio) {
    // Rounding could miss the raster's end: 101 pixels at ratio 1.25 round to 126, one column
    // short of a raster 127 wide.
    if (edge >= length)
        return device_length;
    return std::clamp(int(std::lround(edge * ratio)), 0, device_length);
}

} // namespace

QRect device_area(const QRect& area, const QSize& image, const QSize& device, double ratio) {
    const int left = device_edge(area.left(), image.width(), device.width(), ratio);
    const int top = device_edge(area.top(), image.height(), device.height(), ratio);
    const int right = device_edge(area.left() + area.width(), image.width(), device.width(), ratio);
    const int bottom = device_edge(area.top() + area.height(), image.height(), device.height(), ratio);
    return QRect(left, top, right - left, bottom - top);
}

} // namespace view
