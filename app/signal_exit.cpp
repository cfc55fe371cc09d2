#include "app/signal_exit.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX

#include "engine/work_budget.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The handler may only make async-signal-safe calls, so it writes one byte into a socket pair and
// the event loop, watching the other end, does the rest. The event loop may be held up by page
// work on the user-interface thread (a search through a page that never ends), so a byte also goes
// to a thread of its own, which stops all page work at once.
int signal_socket[2] = {-1, -1};
int work_socket[2] = {-1, -1};

extern "C" void note_signal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signal_socket[0], &byte, 1);
    [[maybe_unused]] const ssize_t told = ::write(work_socket[0], &byte, 1);
    errno = saved;
}

void stop_work_on_signal() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, work_socket) != 0)
        return;
    for (const int end : work_socket)
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    ::fcntl(work_socket[0], F_SETFL, ::fcntl(work_socket[0], F_GETFL) | O_NONBLOCK);
    // Never joined: it waits for the one byte, or for the end of the process.
    std::thread([] {
        char byte = 0;
        ssize_t got = -1;
        do
            got = ::read(work_socket[1], &byte, 1);
        while (got < 0 && errno == EINTR);
        if (got == 1)
            engine::cancel_all_work();
    }).detach();
}

} // namespace

void end_event_loop_on_signals() {
    if (signal_socket[0] != -1)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_socket) != 0)
        return;
    for (const int end : signal_socket)
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
    // A handler must never block: a full socket already holds the news.
    ::fcntl(signal_socket[0], F_SETFL, ::fcntl(signal_socket[0], F_GETFL) | O_NONBLOCK);

    stop_work_on_signal();

    auto* notifier =
        new QSocketNotifier(signal_socket[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        [[maybe_unused]] const ssize_t read = ::read(signal_socket[1], bytes, sizeof bytes);
        // Leaves every event loop, a modal dialog's included, with the result of a normal close.
        QCoreApplication::exit(0);
    });

    struct sigaction action = {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

#else

void end_event_loop_on_signals() {}

#endif
