/*
 * Moves a label with the mouse by way of a grab point that the caller keeps: the press sets it,
 * moves read it and the release clears it. While it is empty, moves do nothing.
 */
#include "overlay/drag_handling.h"

#include <QLabel>
#include <QMouseEvent>

#include <algorithm>

namespace overlay {

QPoint clamp_to_parent(QPoint proposed, QSize item, QSize parent) {
    const int x = std::max(0, std::min(proposed.x(), parent.width() - item.width()));
    const int y = std::max(0, std::min(proposed.y(), parent.height() - item.height()));
    return {x, y};
}

void start_drag(QLabel& item, std::optional<QPoint>& drag_pos, const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton)
        return;
    drag_pos = event.position().toPoint();
    item.setCursor(Qt::ClosedHandCursor);
}

void continue_drag(QLabel& item, const std::optional<QPoint>& drag_pos, const QMouseEvent& event) {
    if (!drag_pos)
        return;
    // Grabbed at (5, 5) with the pointer now at (12, 5), an item at (80, 80) goes to (87, 80).
    const QPoint corner = item.mapToParent(event.position().toPoint() - *drag_pos);
    const QWidget* parent = item.parentWidget();
    item.move(parent ? clamp_to_parent(corner, item.size(), parent->size()) : corner);
}

void end_drag(QLabel& item, std::optional<QPoint>& drag_pos) {
    drag_pos.reset();
    item.setCursor(Qt::OpenHandCursor);
}

} // namespace overlay
