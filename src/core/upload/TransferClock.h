#pragma once

#include <QCoro/QCoroTask>

#include <functional>

// Time as the transfer sees it. Tests inject both so that retry waits take no real time and speed samples are exact.
struct TransferClock {
    // Seconds on a monotonic scale.
    std::function<double()> now;
    // Suspends the caller for the given seconds without blocking the thread.
    std::function<QCoro::Task<void>(double seconds)> sleep;

    static TransferClock system();
};
