#pragma once

#include <functional>
#include <memory>

// A timer on the main thread. Restarting replaces the pending tick; destroying it stops it.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void start(int intervalMs, bool repeating, std::function<void()> tick) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// Makes timers; tests hand in one whose timers they fire themselves.
class TimerSource {
public:
    virtual ~TimerSource() = default;
    virtual std::unique_ptr<Timer> createTimer() = 0;
};

// Timers of the Qt event loop.
class QtTimerSource : public TimerSource {
public:
    std::unique_ptr<Timer> createTimer() override;
};
