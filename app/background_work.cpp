#include "app/background_work.h"

#include "prompt/prompt.h"
#include "view/held_input.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <memory>

QString grouped_number(long long n) {
    QString digits = QString::number(n < 0 ? -n : n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u'.');
    return n < 0 ? "-" + digits : digits;
}

QString progress_label(WorkCount count, int done, int total) {
    if (total <= 0)
        return QStringLiteral("Operazione in corso…");
    const QString unit = count == WorkCount::Images ? QStringLiteral("Immagine") : QStringLiteral("Pagina");
    return QString("%1 %2 di %3").arg(unit, grouped_number(done), grouped_number(total));
}

bool run_in_background(Prompt& prompt, QWidget* window, const QString& title, WorkCount count,
                       const std::function<void(const engine::WorkProgress&)>& work) {
    engine::CancelSwitch stop;
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    const std::unique_ptr<ProgressView> view = prompt.progress(window, title);
    const bool every_step = view->follows_every_step();

    // Shows the latest step; a progress dialog may handle events while it updates, so a second
    // call cannot start inside the first.
    bool showing = false;
    const auto show = [&] {
        // Once cancelled the display has closed; an update would bring it back while the last
        // write runs to its end.
        if (showing || stop.cancelled())
            return;
        showing = true;
        const int d = done.load();
        const int t = total.load();
        view->update(progress_label(count, d, t), d, t);
        if (view->cancelled())
            stop.cancel();
        showing = false;
    };

    QObject here; // receives the steps a follower of every step waits for
    engine::WorkProgress progress;
    progress.cancel = &stop;
    progress.report = [&](int d, int t) {
        done.store(d);
        total.store(t);
        if (every_step)
            QMetaObject::invokeMethod(&here, show, Qt::BlockingQueuedConnection);
    };

    std::exception_ptr failure;
    const HeldInput held(window);
    show();
    std::unique_ptr<QThread> thread(QThread::create([&] {
        const engine::WorkScope scope(progress);
        try {
            progress.check();
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer poll;
    // Often enough that "Annulla" is seen at once: each look is only a few widget updates.
    poll.setInterval(20);
    if (!every_step)
        QObject::connect(&poll, &QTimer::timeout, &loop, show);
    thread->start();
    poll.start();
    loop.exec();
    if (!thread->isFinished()) {
        // The loop was left early: the program is quitting. The work stops; one waiting for its
        // step to be shown needs this thread's events meanwhile.
        stop.cancel();
        while (!thread->wait(10))
            QCoreApplication::sendPostedEvents(&here);
    }
    thread->wait();
    poll.stop();

    if (failure) {
        // Whatever stopped a cancelled work (also MuPDF's own abort) is the cancellation.
        if (stop.cancelled())
            return false;
        std::rethrow_exception(failure);
    }
    return true;
}
