#pragma once

#include "IconState.h"
#include "TimerSource.h"

#include <QString>

#include <functional>
#include <memory>

class TrayIcon;

// Keeps the tray icon in step with the connected devices and the upload lifecycle. Every change goes through
// updateIconState, which first stops both timers, so a tick scheduled for an older state never lands.
class StatusIconController {
public:
    static constexpr int animationIntervalMs = 1200;
    static constexpr int revertToIdleMs = 8000;

    // tray may be null (no tray host): the state is still tracked. devicesListed tells whether the icon's own
    // detector lists a device right now.
    StatusIconController(TrayIcon* tray, TimerSource& timers, std::function<bool()> devicesListed);

    IconState currentIconState() const { return m_currentIconState; }

    // After the detector rescanned at launch, on a mount and on an unmount.
    void launched();
    void volumeMounted();
    void volumeUnmounted();
    // The upload engine's lifecycle value: uploading, paused, completed or idle.
    void lifecycleStateChanged(const QString& state);
    // At quit.
    void stopTimers();

    void updateIconState(IconState state);

private:
    IconState idleStateByDevices() const;
    void showSymbol(const QString& name);

    TrayIcon* m_tray;
    std::function<bool()> m_devicesListed;
    IconState m_currentIconState = IconState::disconnected;
    std::unique_ptr<Timer> m_animationTimer;
    bool m_animationFrameToggle = false;
    std::unique_ptr<Timer> m_revertToIdleTimer;
};
