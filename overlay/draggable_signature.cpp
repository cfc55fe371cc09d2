#include "overlay/draggable_signature.h"

#include "overlay/drag_handling.h"

#include <QFont>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>

DraggableSignature::DraggableSignature(const QString& text, const QString& image_path, QWidget* parent)
    : QLabel(parent), text_value(text), image_path(image_path) {
    if (!image_path.isEmpty())
        original_pixmap = QPixmap(image_path);
    setStyleSheet("background: rgba(255,255,255,0); color:#111827; border:1px dashed #2563eb; padding:4px;");
    setCursor(Qt::OpenHandCursor);
    if (!text_value.isEmpty())
        setText(text_value);
}

void DraggableSignature::set_preview_size(double size_value, int base_font_size) {
    if (image_mode()) {
        const int w = std::max(40, int(size_value));
        const QPixmap scaled = original_pixmap.scaledToWidth(w, Qt::SmoothTransformation);
        setPixmap(scaled);
        setFixedSize(scaled.width() + 8, scaled.height() + 8);
        return;
    }
    QFont face(SIGNATURE_FONT_FAMILY);
    face.setPointSize(std::max(10, int(base_font_size * size_value / 180)));
    setFont(face);
    adjustSize();
}

QRect DraggableSignature::content_rect() const {
    const QRect inside = contentsRect();
    if (image_mode()) {
        const QSize shown = pixmap().size();
        return QStyle::alignedRect(layoutDirection(), alignment(), shown, inside);
    }
    return inside;
}

void DraggableSignature::mousePressEvent(QMouseEvent* event) {
    start_drag(*this, drag_pos, *event);
}

void DraggableSignature::mouseMoveEvent(QMouseEvent* event) {
    continue_drag(*this, drag_pos, *event);
}

void DraggableSignature::mouseReleaseEvent(QMouseEvent*) {
    end_drag(*this, drag_pos);
}
