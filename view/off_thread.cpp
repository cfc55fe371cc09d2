#include "view/off_thread.h"

#include "view/held_input.h"

#include <QEventLoop>

#include <exception>
#include <memory>
#include <thread>

namespace view {

void wait_off_thread(QWidget* widget, const std::function<void()>& work) {
    std::exception_ptr failure;
    const HeldInput held(widget);
    QEventLoop loop;
    // A thread of the standard library, joined below: what the work wrote is then seen here in
    // the order every tool (ThreadSanitizer too) can follow.
    std::thread thread([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Left early only when the program quits; the work is waited for all the same.
    loop.exec();
    thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace view
