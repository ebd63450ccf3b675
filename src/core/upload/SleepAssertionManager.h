#pragma once

#include "platform/SleepInhibitor.h"

#include <QString>

#include <memory>
#include <mutex>

// Holds at most one sleep inhibition for the process while an upload run is active and not paused.
// Calls are not counted: activate twice, deactivate once, and nothing is held.
class SleepAssertionManager {
public:
    explicit SleepAssertionManager(std::unique_ptr<SleepInhibitor> inhibitor);

    // The process-wide instance over this platform's inhibitor, created on first use.
    static SleepAssertionManager& shared();

    // Takes an inhibition unless one is held (the first reason then stays). Any thread.
    void activate(const QString& reason);
    // Ends the held inhibition, if any. Any thread.
    void deactivate();
    bool isAssertionActive() const;

private:
    std::unique_ptr<SleepInhibitor> m_inhibitor;
    std::unique_ptr<SleepInhibitor::Inhibition> m_activityToken;
    mutable std::mutex m_lock;
};
