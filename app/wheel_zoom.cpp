/*
 * Filters the target's events, turning Ctrl and wheel movement into whole zoom steps and carrying
 * the remainder over to the next event.
 */
#include "app/wheel_zoom.h"

#include <QWheelEvent>
#include <QWidget>

namespace {
constexpr int NOTCH = 120;
} // namespace

WheelZoom::WheelZoom(QWidget* target, std::function<void(int)> zoom)
    : QObject(target), zoom_(std::move(zoom)) {
    target->installEventFilter(this);
}

bool WheelZoom::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (!(wheel->modifiers() & Qt::ControlModifier)) {
        // A part notch left from an earlier Ctrl turn must not count towards the next one.
        pending_ = 0;
        return false;
    }
    pending_ += wheel->angleDelta().y();
    const int steps = pending_ / NOTCH;
    // Division truncates towards zero, so both directions keep their remainder: -150 gives step -1
    // and leaves -30.
    pending_ -= steps * NOTCH;
    if (steps != 0)
        zoom_(steps);
    wheel->accept();
    return true;
}
