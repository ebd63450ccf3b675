#pragma once

#include "IconState.h"
#include "TimerSource.h"

#include <QString>

#include <functional>
#include <memory>

class TrayIcon;

// Keeps the tray icon in step with the connected devices, the upload lifecycle, a wait for Drive and the last
// run's error. Every change goes through updateIconState, which first stops the timer, so a revert scheduled for an
// older state never lands.
class StatusIconController {
public:
    static constexpr int revertToIdleMs = 8000;

    // tray may be null (no tray host): the state is still tracked. devicesListed tells whether the icon's own
    // detector lists a device right now.
    StatusIconController(TrayIcon* tray, TimerSource& timers, std::function<bool()> devicesListed);

    IconState currentIconState() const { return m_currentIconState; }
    // A tray that appeared after start-up; it shows the current state at once.
    void setTray(TrayIcon* tray);

    // After the detector rescanned at launch, on a mount and on an unmount.
    void launched();
    void volumeMounted();
    void volumeUnmounted();
    // The upload engine's lifecycle value: uploading, paused, completed or idle.
    void lifecycleStateChanged(const QString& state);
    // The run waits out a Drive outage.
    void setWaitingForDrive(bool waiting);
    // The last run stopped on this error (empty: none).
    void setError(const QString& message);
    // At quit.
    void stopTimers();

    void updateIconState(IconState state);

private:
    IconState idleStateByDevices() const;
    // The state the inputs call for now, the tick after a run aside.
    IconState settledState() const;
    void showSymbol(const QString& name);

    TrayIcon* m_tray;
    std::function<bool()> m_devicesListed;
    IconState m_currentIconState = IconState::disconnected;
    QString m_lifecycle;
    bool m_waitingForDrive = false;
    bool m_hasError = false;
    std::unique_ptr<Timer> m_revertToIdleTimer;
};
