#include "upload/TransferClock.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>

#include <chrono>

TransferClock TransferClock::system() {
    TransferClock clock;
    clock.now = [] {
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return double(timer.nsecsElapsed()) / 1e9;
    };
    clock.sleep = [](double seconds) -> QCoro::Task<void> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(qint64(seconds * 1000.0)));
    };
    return clock;
}
