#pragma once

#include <QElapsedTimer>
#include <QTimer>

// Watches the main thread with a 10 ms timer while work runs on it: the longest wall-clock gap between two ticks is
// how long a window would have frozen. The longest stretch of the thread's own CPU time between ticks is kept too;
// on a busy machine it tells our work apart from time the scheduler gave to other processes.
class StallMonitor {
public:
    struct Stall {
        double gapMs = 0;
        double busyMs = 0;
    };
    static constexpr int tickMs = 10;

    StallMonitor();
    void start();
    Stall stop();

private:
    void tick();

    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    double m_cpuAtTick = 0;
    Stall m_stall;
};
