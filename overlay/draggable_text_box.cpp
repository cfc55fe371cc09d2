#include "overlay/draggable_text_box.h"

#include "overlay/drag_handling.h"

#include <QMouseEvent>

#include <algorithm>

DraggableTextBox::DraggableTextBox(const QString& text, const QFont& font, const QString& color_hex,
                                   bool white_bg, QWidget* parent)
    : QLabel(parent), text_value(text), font_value(font), color_hex(color_hex), white_bg(white_bg) {
    setText(text_value);
    setFont(font_value);
    setWordWrap(true);
    setCursor(Qt::OpenHandCursor);
    apply_style();
    fit_to(parent ? parent->size() : QSize());
}

void DraggableTextBox::fit_to(QSize room) {
    for (;;) {
        adjustSize();
        const QSize fitted = size();
        QSize box(std::max(160, fitted.width() + 20), std::max(40, fitted.height() + 14));
        if (!room.isValid()) {
            resize(box);
            return;
        }
        // On a narrow preview the text wraps within the preview's width, and a text whose words
        // are wider than that, or too tall for the preview, is set smaller: the box shows all of
        // it, and the stamp made from the box covers what was seen.
        if (box.width() > room.width()) {
            box.setWidth(std::max(1, room.width()));
            box.setHeight(std::max(40, heightForWidth(box.width()) + 14));
        }
        const int points = font().pointSize();
        // A word wider than the box would be cut at its edge.
        const bool words_fit = minimumSizeHint().width() <= box.width();
        if ((words_fit && box.height() <= room.height()) || points <= 1) {
            resize(box.boundedTo(QSize(std::max(1, room.width()), std::max(1, room.height()))));
            return;
        }
        QFont smaller = font();
        const double ratio = std::min(double(room.height()) / box.height(),
                                      double(box.width()) / std::max(1, minimumSizeHint().width()));
        smaller.setPointSize(std::max(1, std::min(points - 1, int(points * ratio))));
        font_value = smaller;
        setFont(smaller);
    }
}

QString DraggableTextBox::background() const {
    return white_bg ? "#ffffff" : "rgba(255,255,255,0)";
}

void DraggableTextBox::apply_style() {
    setStyleSheet(QString("background:%1; color:%2; border:1px dashed #2563eb; padding:4px;")
                      .arg(background(), color_hex));
}

void DraggableTextBox::mousePressEvent(QMouseEvent* event) {
    overlay::start_drag(*this, drag_pos, *event);
}

void DraggableTextBox::mouseMoveEvent(QMouseEvent* event) {
    overlay::continue_drag(*this, drag_pos, *event);
}

void DraggableTextBox::mouseReleaseEvent(QMouseEvent*) {
    overlay::end_drag(*this, drag_pos);
}
