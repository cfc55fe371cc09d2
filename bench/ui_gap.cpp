/*
 * A timer on the thread that runs the work ticks late whenever that thread is blocked, and the
 * longest interval is kept.
 */
#include "bench/ui_gap.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace bench {

double longest_ui_gap_ms(const std::function<void()>& work) {
    QElapsedTimer clock;
    qint64 last_ns = 0;
    qint64 longest_ns = 0;
    const auto tick = [&] {
        const qint64 now = clock.nsecsElapsed();
        longest_ns = std::max(longest_ns, now - last_ns);
        last_ns = now;
    };
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, tick);
    heartbeat.start();
    clock.start();
    work();
    // Closes the stretch since the last tick; work that never enters an event loop is measured
    // entirely here.
    tick();
    heartbeat.stop();
    return double(longest_ns) / 1e6;
}

} // namespace bench
