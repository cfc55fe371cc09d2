#pragma once
// Signature image files for tests: dark strokes on transparency (PNG) or on white (JPEG).

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

// A scribble of thick dark strokes, `width` × `height` pixels, on transparency or white.
inline QImage signature_image(int width = 300, int height = 120, bool transparent = true) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(transparent ? Qt::transparent : Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor("#0b1020"), height / 12.0, Qt::SolidLine, Qt::RoundCap));
    QPainterPath path(QPointF(width * 0.08, height * 0.7));
    path.cubicTo(width * 0.2, height * 0.05, width * 0.3, height * 0.95, width * 0.45, height * 0.4);
    path.cubicTo(width * 0.55, height * 0.1, width * 0.7, height * 0.9, width * 0.92, height * 0.25);
    p.drawPath(path);
    // Something that is not symmetric, so a turned or mirrored stamp shows.
    p.fillRect(QRectF(width * 0.05, height * 0.05, width * 0.12, height * 0.2), QColor("#0b1020"));
    return image;
}

// Writes the scribble as `path` (format from its extension); true on success.
inline bool write_signature_image(const QString& path, int width = 300, int height = 120) {
    const bool jpeg = path.endsWith(".jpg") || path.endsWith(".jpeg");
    return signature_image(width, height, !jpeg).save(path, nullptr, jpeg ? 92 : -1);
}
