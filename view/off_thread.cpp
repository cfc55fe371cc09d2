#include "view/off_thread.h"

#include "view/held_input.h"

#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

namespace view {

void wait_off_thread(QWidget* widget, const std::function<void()>& work) {
    std::exception_ptr failure;
    const HeldInput held(widget);
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    // Left early only when the program quits; the work is waited for all the same.
    loop.exec();
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace view
