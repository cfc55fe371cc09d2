#pragma once

#include <QApplication>
#include <QWidget>

// True when no top-level window is left once the deletions the event loop owes have been done:
// every test's cleanup checks it, so a box or dialog left open shows in the test that opened it.
inline bool no_windows_left() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return QApplication::topLevelWidgets().isEmpty();
}
