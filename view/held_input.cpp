/*
 * Filters the whole application's events while it lives, swallowing mouse button, key, shortcut
 * and close events aimed at one window's widgets; others, such as painting, pass through.
 */
#include "view/held_input.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

HeldInput::HeldInput(QWidget* window) : window_(window ? window->window() : nullptr) {
    qApp->installEventFilter(this);
}

HeldInput::~HeldInput() {
    qApp->removeEventFilter(this);
}

bool HeldInput::eventFilter(QObject* receiver, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Close: {
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (widget && window_ && widget->window() == window_) {
            // Returning true stops delivery; ignoring the event as well makes a close request
            // count as refused.
            event->ignore();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}
