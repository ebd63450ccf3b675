/*
 * Derives the tray glyph from device presence, the upload lifecycle, a Drive wait and the last
 * error. Each input updates its field and then calls updateIconState, mostly with settledState;
 * the exception is the completed tick, which holds for revertToIdleMs and then falls back to
 * settledState if nothing replaced it.
 */
#include "StatusIconController.h"

#include "TrayIcon.h"

#include "upload/UploadNotificationCenter.h"

StatusIconController::StatusIconController(TrayIcon* tray, TimerSource& timers, std::function<bool()> devicesListed)
    : m_tray(tray), m_devicesListed(std::move(devicesListed)), m_revertToIdleTimer(timers.createTimer()) {}

IconState StatusIconController::idleStateByDevices() const {
    return m_devicesListed() ? IconState::connectedIdle : IconState::disconnected;
}

// Priority runs uploading (or waitingForDrive within it), paused, error, then devices; an error
// from an earlier run therefore shows only once the lifecycle is neither uploading nor paused.
IconState StatusIconController::settledState() const {
    if (m_lifecycle == UploadNotificationCenter::uploading)
        return m_waitingForDrive ? IconState::waitingForDrive : IconState::uploading;
    if (m_lifecycle == UploadNotificationCenter::paused)
        return IconState::paused;
    if (m_hasError)
        return IconState::error;
    return idleStateByDevices();
}

void StatusIconController::setTray(TrayIcon* tray) {
    m_tray = tray;
    updateIconState(m_currentIconState);
}

void StatusIconController::launched() {
    updateIconState(settledState());
}

void StatusIconController::volumeMounted() {
    // A card inserted during a run leaves the run's state.
    if (m_devicesListed() && (m_currentIconState == IconState::disconnected ||
                              m_currentIconState == IconState::connectedIdle || m_currentIconState == IconState::error))
        updateIconState(IconState::connectedIdle);
}

void StatusIconController::volumeUnmounted() {
    // Also during a run: the last card is gone, and the icon says so at once.
    if (!m_devicesListed())
        updateIconState(IconState::disconnected);
}

void StatusIconController::lifecycleStateChanged(const QString& state) {
    m_lifecycle = state;
    // A new run starts without the previous run's error, so settledState gives uploading.
    if (state == UploadNotificationCenter::uploading)
        m_hasError = false;
    // With an error set, a completed lifecycle skips the tick and settles on error.
    if (state == UploadNotificationCenter::completed && !m_hasError)
        updateIconState(IconState::completed);
    else
        updateIconState(settledState());
}

void StatusIconController::setWaitingForDrive(bool waiting) {
    if (waiting == m_waitingForDrive)
        return;
    m_waitingForDrive = waiting;
    // While the tick shows, the change is only recorded, so the tick keeps its full time.
    if (m_currentIconState != IconState::completed)
        updateIconState(settledState());
}

void StatusIconController::setError(const QString& message) {
    // Returns when the error's presence is unchanged: an empty message with no error set, or any
    // message while one is set, so a new text alone never redraws.
    if (message.isEmpty() == !m_hasError)
        return;
    m_hasError = !message.isEmpty();
    updateIconState(settledState());
}

void StatusIconController::stopTimers() {
    m_revertToIdleTimer->stop();
}

void StatusIconController::updateIconState(IconState state) {
    m_currentIconState = state;
    stopTimers();
    // With no tray the state is still recorded, so setTray can show it later.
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
        showSymbol(QStringLiteral("arrow.up.circle.fill"));
        break;
    case IconState::paused:
        showSymbol(QStringLiteral("pause.fill"));
        break;
    case IconState::waitingForDrive:
        showSymbol(QStringLiteral("arrow.triangle.2.circlepath"));
        break;
    case IconState::error:
        showSymbol(QStringLiteral("exclamationmark.triangle.fill"));
        break;
    case IconState::completed:
        showSymbol(QStringLiteral("checkmark.circle.fill"));
        m_revertToIdleTimer->start(revertToIdleMs, false, [this] {
            if (m_currentIconState == IconState::completed)
                updateIconState(settledState());
        });
        break;
    }
}

void StatusIconController::showSymbol(const QString& name) {
    m_tray->setSymbol(name);
}
