#pragma once
// The mouse handling both overlay items share: a left press grabs the item, moves keep the grab
// point under the pointer with the item inside its parent, a release of any button lets go.

#include <QPoint>
#include <QSize>

#include <optional>

class QLabel;
class QMouseEvent;

namespace overlay {

// Where an item of `item` size with its top-left proposed at `proposed` may sit inside a parent of
// `parent` size. The lower bound is applied last, so an item larger than its parent on one axis is
// pinned at 0 on that axis.
QPoint clamp_to_parent(QPoint proposed, QSize item, QSize parent);

void start_drag(QLabel& item, std::optional<QPoint>& drag_pos, const QMouseEvent& event);
void continue_drag(QLabel& item, const std::optional<QPoint>& drag_pos, const QMouseEvent& event);
void end_drag(QLabel& item, std::optional<QPoint>& drag_pos);

} // namespace overlay
