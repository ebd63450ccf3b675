/*
 * Each 10 ms tick samples the thread's wall-clock time and its own CPU time and keeps the largest
 * interval of each. start() zeroes the maxima, and stop() takes one last sample, so the stretch
 * after the final tick counts too.
 */
#include "StallMonitor.h"

#include <algorithm>
#include <ctime>

namespace {

double threadCpuMs() {
    timespec now{};
    // CLOCK_THREAD_CPUTIME_ID counts only the calling thread's CPU time.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

StallMonitor::StallMonitor() {
    m_ticker.setInterval(tickMs);
    m_ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
}

void StallMonitor::start() {
    m_stall = Stall();
    m_sinceTick.start();
    m_cpuAtTick = threadCpuMs();
    m_ticker.start();
}

StallMonitor::Stall StallMonitor::stop() {
    tick();
    m_ticker.stop();
    return m_stall;
}

void StallMonitor::tick() {
    m_stall.gapMs = std::max(m_stall.gapMs, double(m_sinceTick.nsecsElapsed()) / 1e6);
    const double cpu = threadCpuMs();
    m_stall.busyMs = std::max(m_stall.busyMs, cpu - m_cpuAtTick);
    m_sinceTick.start();
    m_cpuAtTick = cpu;
}
