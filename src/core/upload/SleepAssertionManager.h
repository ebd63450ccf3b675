#pragma once

#include "platform/SleepInhibitor.h"

#include <QString>

#include <memory>
#include <mutex>
#include <set>

// Holds at most one sleep inhibition for the process while any upload run is active and not paused. Each run is a
// holder: the inhibition lasts while any holder wants it. A holder's own calls are not counted: activate twice,
// deactivate once, and that holder wants nothing.
class SleepAssertionManager {
public:
    explicit SleepAssertionManager(std::unique_ptr<SleepInhibitor> inhibitor);

    // The process-wide instance over this platform's inhibitor, created on first use.
    static SleepAssertionManager& shared();

    // The holder wants the inhibition; taken unless one is held (the first reason then stays). Any thread.
    void activate(const void* holder, const QString& reason);
    // The holder wants it no more; ended when no holder is left. Any thread.
    void deactivate(const void* holder);
    // For a process with a single holder.
    void activate(const QString& reason) { activate(nullptr, reason); }
    void deactivate() { deactivate(nullptr); }
    bool isAssertionActive() const;

private:
    std::unique_ptr<SleepInhibitor> m_inhibitor;
    std::unique_ptr<SleepInhibitor::Inhibition> m_activityToken;
    std::set<const void*> m_holders;
    mutable std::mutex m_lock;
};
