#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class WakeSignal;

// Time as the transfer sees it. Tests inject both so that retry waits take no real time and speed samples are exact.
struct TransferClock {
    // Seconds on a monotonic scale.
    std::function<double()> now;
    // Suspends the caller for the given seconds without blocking the thread, or less when `interrupt` (may be null)
    // fires first: a pause or cancel does not wait out a retry.
    std::function<QCoro::Task<void>(double seconds, WakeSignal* interrupt)> sleep;
    // The wait taken between retries for a planned one: random in the system clock, so that clients that failed
    // together do not retry together; empty (as planned) where tests compare waits.
    std::function<double(double seconds)> jitter;

    static TransferClock system();
};
