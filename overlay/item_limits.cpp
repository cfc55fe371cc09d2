#include "overlay/item_limits.h"

#include <algorithm>
#include <cmath>

namespace overlay {

QSize room_inside(QSize room, int frame) {
    return {std::max(1, room.width() - frame), std::max(1, room.height() - frame)};
}

QSize fit_image(QSize image, double wanted, QSize room) {
    const int widest = std::max(1, room.width());
    const int tallest = std::max(1, room.height());
    const int narrowest = std::min(NARROWEST_SIGNATURE, widest);
    const double width =
        std::isfinite(wanted) ? std::clamp(wanted, double(narrowest), double(widest)) : widest;
    if (image.width() <= 0 || image.height() <= 0)
        return {std::max(1, int(width)), 1};
    // Proportions as the toolkit scales to a width; a tall image is brought down to the room's
    // height, and its width with it.
    int w = std::max(1, int(width));
    int h = std::max(1, int(std::lround(double(w) * image.height() / image.width())));
    if (h > tallest) {
        h = tallest;
        w = std::clamp(int(std::lround(double(h) * image.width() / image.height())), 1, widest);
    }
    return {w, h};
}

SliderLimits signature_width_limits(double scale, QSize room) {
    SliderLimits limits;
    if (!(scale > 0) || !std::isfinite(scale))
        return limits;
    // What the room shows, in whole points; a page narrower than a point still offers one.
    const double shown = std::max(1.0, std::floor(room_inside(room, SIGNATURE_FRAME).width() / scale));
    const double low = std::max(double(SignatureOptions::WIDTH_LOW), std::ceil(NARROWEST_SIGNATURE / scale));
    // The slider's span keeps its proportions where its low end moves up.
    const double high = std::min(shown, low * SignatureOptions::WIDTH_HIGH / SignatureOptions::WIDTH_LOW);
    limits.high = int(std::min(high, 1e6));
    limits.low = int(std::min(low, double(limits.high)));
    return limits;
}

} // namespace overlay
