#include "StatusIconController.h"

#include "TrayIcon.h"

#include "upload/UploadNotificationCenter.h"

StatusIconController::StatusIconController(TrayIcon* tray, TimerSource& timers, std::function<bool()> devicesListed)
    : m_tray(tray), m_devicesListed(std::move(devicesListed)), m_animationTimer(timers.createTimer()),
      m_revertToIdleTimer(timers.createTimer()) {}

IconState StatusIconController::idleStateByDevices() const {
    return m_devicesListed() ? IconState::connectedIdle : IconState::disconnected;
}

void StatusIconController::launched() {
    updateIconState(idleStateByDevices());
}

void StatusIconController::volumeMounted() {
    // A card inserted during an upload leaves the animation running.
    if (m_devicesListed() && m_currentIconState != IconState::uploading)
        updateIconState(IconState::connectedIdle);
}

void StatusIconController::volumeUnmounted() {
    // Also while uploading: the last card is gone, and the icon says so at once.
    if (!m_devicesListed())
        updateIconState(IconState::disconnected);
}

void StatusIconController::lifecycleStateChanged(const QString& state) {
    if (state == UploadNotificationCenter::uploading)
        updateIconState(IconState::uploading);
    else if (state == UploadNotificationCenter::completed)
        updateIconState(IconState::completed);
    else
        updateIconState(idleStateByDevices());
}

void StatusIconController::stopTimers() {
    m_animationTimer->stop();
    m_revertToIdleTimer->stop();
}

void StatusIconController::updateIconState(IconState state) {
    m_currentIconState = state;
    stopTimers();
    if (!m_tray)
        return;
    m_tray->setVisible(true);
    switch (state) {
    case IconState::disconnected:
        showSymbol(QStringLiteral("camera"));
        break;
    case IconState::connectedIdle:
        showSymbol(QStringLiteral("camera.fill"));
        break;
    case IconState::uploading:
        m_animationFrameToggle = false;
        showSymbol(QStringLiteral("arrow.up.circle.fill"));
        m_animationTimer->start(animationIntervalMs, true, [this] {
            if (m_currentIconState != IconState::uploading)
                return;
            const bool wasShowingArrow = !m_animationFrameToggle;
            m_animationFrameToggle = !m_animationFrameToggle;
            showSymbol(wasShowingArrow ? QStringLiteral("camera.fill") : QStringLiteral("arrow.up.circle.fill"));
        });
        break;
    case IconState::completed:
        showSymbol(QStringLiteral("checkmark.circle.fill"));
        m_revertToIdleTimer->start(revertToIdleMs, false, [this] {
            if (m_currentIconState == IconState::completed)
                updateIconState(idleStateByDevices());
        });
        break;
    }
}

void StatusIconController::showSymbol(const QString& name) {
    m_tray->setSymbol(name);
}
