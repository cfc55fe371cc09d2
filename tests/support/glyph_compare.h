#pragma once
// Comparing where dark marks (glyphs, a signature's strokes) appear on two images of one page:
// what a preview showed over the page against the stamped page rendered at the preview's scale.

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

// Pixels of `after` that are dark where `before` was blank: the marks a stamp (or a preview item)
// added. The dashed blue frame of a preview item is not dark, so it is not counted.
inline QImage added_marks(const QImage& before, const QImage& after) {
    const QImage a = before.convertToFormat(QImage::Format_RGB32);
    const QImage b = after.convertToFormat(QImage::Format_RGB32);
    QImage mask(b.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y);
            const bool blank = qGray(pa) > 200;
            const bool dark = std::max({qRed(pb), qGreen(pb), qBlue(pb)}) < 110;
            if (blank && dark)
                mask.setPixel(x, y, 255);
        }
    return mask;
}

inline QRect marks_box(const QImage& mask) {
    QRect box;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (qGray(mask.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The share of the marks of `a` that have a mark of `b` within one pixel: near 1 when the two show
// the same shapes at the same place, low when one is shifted, turned or mirrored.
inline double marks_matched(const QImage& a, const QImage& b) {
    int total = 0, matched = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (!qGray(a.pixel(x, y)))
                continue;
            ++total;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < b.width() && ny < b.height() && qGray(b.pixel(nx, ny));
                }
            matched += near ? 1 : 0;
        }
    return total ? double(matched) / total : 0.0;
}

// True when every edge of `a` is within `tolerance` pixels of the same edge of `b`.
inline bool boxes_agree(const QRect& a, const QRect& b, int tolerance = 1) {
    return !a.isEmpty() && !b.isEmpty() && std::abs(a.left() - b.left()) <= tolerance &&
           std::abs(a.top() - b.top()) <= tolerance && std::abs(a.right() - b.right()) <= tolerance &&
           std::abs(a.bottom() - b.bottom()) <= tolerance;
}

// Page `page` (0-based) of `pdf` as shown (crop box, rotation) rendered by poppler at `scale`
// pixels per point, or a null image.
inline QImage poppler_render(const QString& pdf, int page, double scale) {
    QTemporaryDir dir;
    const QString prefix = dir.filePath("page");
    const QString number = QString::number(page + 1);
    if (QProcess::execute("pdftoppm", {"-png", "-cropbox", "-f", number, "-l", number, "-singlefile", "-r",
                                       QString::number(72 * scale, 'f', 4), pdf, prefix}) != 0)
        return {};
    return QImage(prefix + ".png");
}
