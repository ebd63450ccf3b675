/*
 * Builds the real clock: one process-wide monotonic timer for now, a Qt single-shot timer for
 * sleep, and RetryPolicy's random jitter.
 */
#include "upload/TransferClock.h"

#include "drive/RetryPolicy.h"
#include "upload/WakeSignal.h"

#include <QElapsedTimer>
#include <QTimer>

TransferClock TransferClock::system() {
    TransferClock clock;
    clock.now = [] {
        // Started on the first call and shared by every clock built here, so their readings
        // compare.
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return double(timer.nsecsElapsed()) / 1e9;
    };
    clock.sleep = [](double seconds, WakeSignal* interrupt) -> QCoro::Task<void> {
        WakeSignal woken;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &woken, &WakeSignal::fire);
        if (interrupt)
            QObject::connect(interrupt, &WakeSignal::fired, &woken, &WakeSignal::fire);
        // Negative waits become zero; the timeout and the interrupt both fire woken, and whichever
        // comes first ends the wait.
        timer.start(std::chrono::milliseconds(qint64(std::max(seconds, 0.0) * 1000.0)));
        co_await woken.wait();
    };
    clock.jitter = RetryPolicy::randomJitter();
    return clock;
}
