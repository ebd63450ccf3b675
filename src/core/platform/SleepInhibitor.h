#pragma once

#include <QString>

#include <memory>

// Keeps the system from idle sleep while an inhibition object lives. The display may still sleep.
class SleepInhibitor {
public:
    // One held inhibition; destroying it ends the inhibition (also when the platform has not answered yet).
    class Inhibition {
    public:
        virtual ~Inhibition() = default;
    };

    virtual ~SleepInhibitor() = default;

    // Never blocks and never fails: where the platform offers no way to inhibit sleep, the result does nothing.
    // May be called from any thread.
    virtual std::unique_ptr<Inhibition> inhibit(const QString& reason) = 0;

    // This platform's inhibitor.
    static std::unique_ptr<SleepInhibitor> create();
};
