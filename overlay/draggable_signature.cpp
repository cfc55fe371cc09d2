#include "overlay/draggable_signature.h"

#include "overlay/drag_handling.h"
#include "overlay/item_limits.h"
#include "overlay/page_preview.h"

#include <QFont>
#include <QImageReader>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

// The preview never shows a signature wider than the slider's 700 points at the scale of a narrow
// page; a photo of 10,000 × 10,000 pixels is read at a size that serves every preview, so memory
// stays bounded and the toolkit's own limit on decoded images is never reached. The stamp is made
// from the file itself, at its full resolution.
constexpr int LARGEST_PREVIEW_SIDE = 4096;
// Some decoders (PNG) read the whole image before scaling it: the toolkit's guard against huge
// images is raised for that one read, up to this, so a big scan still shows.
constexpr qint64 LARGEST_DECODE_MB = 1024;

QPixmap load_preview_image(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    const int limit = QImageReader::allocationLimit();
    if (size.isValid() && std::max(size.width(), size.height()) > LARGEST_PREVIEW_SIDE) {
        const qint64 full_mb = qint64(size.width()) * size.height() * 4 / (1024 * 1024) + 1;
        if (full_mb > limit && full_mb <= LARGEST_DECODE_MB)
            QImageReader::setAllocationLimit(int(full_mb));
        size.scale(LARGEST_PREVIEW_SIDE, LARGEST_PREVIEW_SIDE, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    const QImage image = reader.read();
    QImageReader::setAllocationLimit(limit);
    return QPixmap::fromImage(image);
}

} // namespace

DraggableSignature::DraggableSignature(const QString& text, const QString& image_path, QWidget* parent)
    : QLabel(parent), text_value(text), image_path(image_path) {
    if (!image_path.isEmpty())
        original_pixmap = load_preview_image(image_path);
    setStyleSheet("background: rgba(255,255,255,0); color:#111827; border:1px dashed #2563eb; padding:4px;");
    setCursor(Qt::OpenHandCursor);
    if (!text_value.isEmpty())
        setText(text_value);
}

QSize DraggableSignature::room() const {
    // Without a preview to sit on, an item is held to the largest preview image there is.
    return parentWidget() ? parentWidget()->size() : QSize(PREVIEW_TALLEST, PREVIEW_TALLEST);
}

void DraggableSignature::set_preview_size(double size_value, int base_font_size) {
    if (image_mode()) {
        const QSize shown = overlay::fit_image(original_pixmap.size(), size_value,
                                               overlay::room_inside(room(), SIGNATURE_FRAME));
        const QPixmap scaled = original_pixmap.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        setPixmap(scaled);
        setFixedSize(scaled.width() + SIGNATURE_FRAME, scaled.height() + SIGNATURE_FRAME);
        keep_inside();
        return;
    }
    const double wanted = base_font_size * size_value / 180;
    int points = std::isfinite(wanted) ? int(std::clamp(wanted, 10.0, 1000.0)) : 10;
    QFont face(SIGNATURE_FONT_FAMILY);
    face.setPointSize(points);
    setFont(face);
    adjustSize();
    // A text too large for the preview is shown, and so stamped, in the largest face that fits.
    const QSize limit = room();
    while (points > 1 && (width() > limit.width() || height() > limit.height())) {
        const double ratio = std::min(double(limit.width()) / width(), double(limit.height()) / height());
        points = std::max(1, std::min(points - 1, int(points * ratio)));
        face.setPointSize(points);
        setFont(face);
        adjustSize();
    }
    keep_inside();
}

void DraggableSignature::keep_inside() {
    // Grown by the slider near the preview's edge, the item moves back onto the page.
    if (parentWidget())
        move(overlay::clamp_to_parent(pos(), size(), parentWidget()->size()));
}

QRect DraggableSignature::content_rect() const {
    QRect inside = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    if (image_mode()) {
        const QSize shown = pixmap().size();
        return QStyle::alignedRect(layoutDirection(), alignment(), shown, inside);
    }
    // A label with a frame and no indent of its own sets its text half an "x" in from the frame.
    if (indent() < 0 && frameWidth() > 0)
        inside.setLeft(inside.left() + fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin());
    else if (indent() > 0)
        inside.setLeft(inside.left() + indent());
    return inside;
}

void DraggableSignature::mousePressEvent(QMouseEvent* event) {
    overlay::start_drag(*this, drag_pos, *event);
}

void DraggableSignature::mouseMoveEvent(QMouseEvent* event) {
    overlay::continue_drag(*this, drag_pos, *event);
}

void DraggableSignature::mouseReleaseEvent(QMouseEvent*) {
    overlay::end_drag(*this, drag_pos);
}
