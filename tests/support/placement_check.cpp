/*
 * Builds the cropped and turned pages for placement tests and words two rectangles as position and
 * size.
 */
#include "tests/support/placement_check.h"

PageSpec cropped_page() {
    PageSpec page;
    // The points are opposite corners, so the crop box is 400 wide and 500 high.
    page.crop_box = QRectF(QPointF(100, 150), QPointF(500, 650));
    return page;
}

PageSpec turned_page(int degrees) {
    PageSpec page;
    page.rotate = degrees;
    return page;
}

QString placement_mismatch(const QRect& preview, const QRect& stamped) {
    return QString("preview %1,%2 %3x%4, stamped %5,%6 %7x%8")
        .arg(preview.x())
        .arg(preview.y())
        .arg(preview.width())
        .arg(preview.height())
        .arg(stamped.x())
        .arg(stamped.y())
        .arg(stamped.width())
        .arg(stamped.height());
}
