#pragma once

#include <QObject>

#include <memory>

// Turns the stop requests of the system (Ctrl-C, a service manager's stop) into a signal on the owning thread, so
// that a headless run can end at a safe point instead of dying mid-request. One watcher at a time; destroying it
// restores the default handling.
class StopSignalWatcher : public QObject {
    Q_OBJECT

public:
    explicit StopSignalWatcher(QObject* parent = nullptr);
    ~StopSignalWatcher() override;

    // How many stop requests arrived so far.
    int requestCount() const { return m_requestCount; }

Q_SIGNALS:
    void stopRequested(int requestCount);

private:
    struct Platform;
    std::unique_ptr<Platform> m_platform;
    int m_requestCount = 0;
};
