/*
 * Wires the tray icon, the popup, the window and the status icon to one panel model. The
 * constructor builds that panel over a detector made from the given volume source.
 * applicationDidFinishLaunching then runs the setup steps in order and picks what opens. Detector
 * and model signals funnel into updateTrayDetails, which feeds the status icon and rebuilds the
 * tooltip and menu. m_trayMenuKey, cleared on a language change or a new tray, keeps the menu from
 * being rebuilt while nothing it shows has changed. Reopen requests, the menu's Open and a
 * notice's Open all go through applicationShouldHandleReopen.
 */
#include "AppDelegate.h"

#include "PanelInstance.h"
#include "PanelPopup.h"
#include "PanelWindow.h"
#include "TimerSource.h"
#include "TrayIcon.h"

#include "media/DeviceDetector.h"
#include "platform/DesktopNotifier.h"
#include "platform/VolumeSource.h"
#include "texts/LocalizationManager.h"
#include "upload/UploadEngine.h"
#include "upload/UploadNotificationCenter.h"
#include "upload/UploadProgressState.h"

#include <QCoreApplication>
#include <cmath>

namespace {

// Only the detector is filled in; the other Services fields keep their default values.
std::unique_ptr<PanelModel> panelModel(std::unique_ptr<VolumeSource> volumes) {
    PanelModel::Services services;
    services.detector = std::make_unique<DeviceDetector>(std::move(volumes));
    return std::make_unique<PanelModel>(std::move(services));
}

} // namespace

// Initialisation follows the member order. m_panel is built before m_detector reads its model's
// detector, and m_statusIcon comes after both, so its lambda can read m_detector. That lambda
// reports a card whenever the detector lists at least one device. The tray pointer handed to the
// status icon may be null.
AppDelegate::AppDelegate(std::unique_ptr<TrayIcon> tray, std::unique_ptr<TimerSource> timers,
                         std::unique_ptr<VolumeSource> volumes, QQmlEngine* engine, QObject* parent)
    : QObject(parent), m_statusItem(std::move(tray)), m_timers(std::move(timers)), m_engine(engine),
      m_panel(std::make_unique<PanelInstance>(engine, panelModel(std::move(volumes)))),
      m_detector(&m_panel->model().detector()),
      m_statusIcon(m_statusItem.get(), *m_timers, [this] { return !m_detector->connectedDevices().isEmpty(); }) {}

// Clears the fallback so the shared notifier no longer calls a lambda that captures this destroyed
// delegate.
AppDelegate::~AppDelegate() {
    DesktopNotifier::shared().setFallback({});
}

// Example: a background start with a tray shown and no card opens nothing. The same start without
// a tray opens the window.
void AppDelegate::applicationDidFinishLaunching(bool inBackground) {
    setupStatusItem();
    setupPopover();
    setupNotifications();
    // Scans the existing volumes, so the test below already sees cards that were connected before
    // launch.
    setupDeviceAndUploadMonitoring();
    // Without a tray there is no popup to drop down: the window is the only way to reach the panel.
    if (!m_detector->connectedDevices().isEmpty() && trayShown())
        showPopover();
    else if (!inBackground || !trayShown())
        showMainWindow();
}

// Only the status icon's timers are stopped here; everything else goes with object destruction.
void AppDelegate::applicationWillTerminate() {
    m_statusIcon.stopTimers();
}

// With a tray shown and no visible window, the popup opens; showPopover returns early if it is
// already open. Otherwise the window is shown or raised. The result is always true.
bool AppDelegate::applicationShouldHandleReopen() {
    // Another launch brings the panel forward; it never closes an open one.
    if (trayShown() && !(m_mainWindow && m_mainWindow->isVisible()))
        showPopover();
    else
        showMainWindow();
    return true;
}

// Ignored when a tray is already attached or none is given. The key is cleared so the menu is
// built for the new tray even though the panel's state has not changed.
void AppDelegate::attachTray(std::unique_ptr<TrayIcon> tray) {
    if (m_statusItem || !tray)
        return;
    m_statusItem = std::move(tray);
    setupStatusItem();
    setupPopover();
    m_statusIcon.setTray(m_statusItem.get());
    m_trayMenuKey.clear();
    updateTrayDetails();
}

// All three must hold: an item that is visible but has no host cannot be seen, so the window must
// then remain the way to the panel.
bool AppDelegate::trayShown() const {
    return m_statusItem && m_statusItem->isVisible() && m_statusItem->hasHost();
}

// Returns early without a tray, as setupPopover does, so a launch without a tray skips both.
void AppDelegate::setupStatusItem() {
    if (!m_statusItem)
        return;
    m_statusItem->setSymbol(QStringLiteral("camera.fill"));
    m_statusItem->setActivationHandler([this] { togglePopover(); });
    m_statusItem->setVisible(true);
}

void AppDelegate::setupPopover() {
    if (!m_statusItem)
        return;
    // Called at launch and from attachTray. attachTray only proceeds when there was no tray at
    // launch, so at most one popup is built.
    m_popover = std::make_unique<PanelPopup>(m_engine, *m_panel);
}

void AppDelegate::setupNotifications() {
    // A desktop without a notification service still shows the message, from the tray icon.
    DesktopNotifier::shared().setFallback([this](const QString& title, const QString& body) {
        // Looked up when a notice arrives, not at setup, because a tray may be attached only
        // later.
        if (m_statusItem)
            m_statusItem->showMessage(title, body);
    });
}

// The scan must run before m_listedDevices is taken, so the first change signal is compared with
// the real starting count rather than zero.
void AppDelegate::setupDeviceAndUploadMonitoring() {
    m_detector->scanExistingVolumes();
    m_listedDevices = m_detector->connectedDevices().size();
    m_statusIcon.launched();
    // The icon follows the detector's settled list, which the detector keeps from the same volume events.
    connect(m_detector, &DeviceDetector::connectedDevicesChanged, this, [this] {
        // Only counts are compared, so replacing one card with another in a single change reports
        // neither a mount nor an unmount. Example: 1 listed and a signal with 2 calls
        // volumeMounted, then stores 2.
        const qsizetype count = m_detector->connectedDevices().size();
        if (count > m_listedDevices)
            m_statusIcon.volumeMounted();
        else if (count < m_listedDevices)
            m_statusIcon.volumeUnmounted();
        m_listedDevices = count;
    });
    connect(UploadNotificationCenter::shared(), &UploadNotificationCenter::uploadLifecycleStateChanged, this,
            [this](const QString& state) { m_statusIcon.lifecycleStateChanged(state); });
    // A notice's "Open".
    connect(&m_panel->model(), &PanelModel::panelRequested, this, [this] { applicationShouldHandleReopen(); });
    // Any of these changes can alter the icon's wait or error, the tooltip or the menu.
    // updateTrayDetails recomputes them all and rebuilds the menu only when its key differs.
    PanelModel* model = &m_panel->model();
    for (auto signal : {&PanelModel::currentProgressChanged, &PanelModel::isUploadingChanged,
                        &PanelModel::isPausedChanged, &PanelModel::isWaitingForDriveChanged,
                        &PanelModel::uploadErrorMessageChanged, &PanelModel::storageCardsChanged})
        connect(model, signal, this, &AppDelegate::updateTrayDetails);
    // A new language changes the menu's texts but not its key, so the key is cleared to force a
    // rebuild.
    connect(&LocalizationManager::shared(), &LocalizationManager::currentLanguageChanged, this, [this] {
        m_trayMenuKey.clear();
        updateTrayDetails();
    });
    // Fills the tooltip and builds the first menu from the state after the scan.
    updateTrayDetails();
}

// States are checked in priority order: waiting for Drive, then paused, then uploading, then the
// last error, and finally the card count.
QString AppDelegate::trayToolTip() const {
    const PanelModel& model = m_panel->model();
    const LocalizationManager& loc = LocalizationManager::shared();
    QString state;
    if (model.property("isWaitingForDrive").toBool()) {
        state = loc.trayWaitingForDrive();
    } else if (model.property("isPaused").toBool()) {
        state = loc.trayPaused();
    } else if (model.property("isUploading").toBool()) {
        const std::optional<UploadProgressState> progress = model.uploadEngine().currentProgress();
        // Floors the fraction, so 0.456 shows 45 and 0.999 shows 99. Before any progress exists,
        // all three numbers are zero.
        state = progress ? loc.trayUploading(int(std::floor(progress->overallProgress * 100)),
                                             progress->currentFileIndex, progress->totalFiles)
                         : loc.trayUploading(0, 0, 0);
    } else if (!model.uploadErrorMessage().isEmpty()) {
        state = loc.trayStopped(model.uploadErrorMessage());
    } else {
        const int cards = model.property("connectedDeviceCount").toInt();
        state = cards > 0 ? loc.trayCardsConnected(cards) : loc.trayNoCard();
    }
    return QStringLiteral("Tidemark — ") + state;
}

// The icon's wait and error are set even without a tray. The error is passed only while no run is
// going, so a running upload clears it.
void AppDelegate::updateTrayDetails() {
    PanelModel& model = m_panel->model();
    const bool running = model.property("isUploading").toBool();
    m_statusIcon.setWaitingForDrive(running && model.property("isWaitingForDrive").toBool());
    m_statusIcon.setError(running ? QString() : model.uploadErrorMessage());
    if (!m_statusItem)
        return;
    m_statusItem->setToolTip(trayToolTip());

    const LocalizationManager& loc = LocalizationManager::shared();
    const bool paused = model.property("isPaused").toBool();
    const auto cards = model.ejectableCards();
    // The key holds what the menu depends on apart from the language: running, paused, and each
    // card's id with its busy flag. Example: running, not paused, one idle card with id A gives 1,
    // 0, A, 0.
    QStringList key{QString::number(running), QString::number(paused)};
    for (const auto& card : cards)
        key << card.first << QString::number(model.isCardBusy(card.first));
    if (key == m_trayMenuKey)
        return;
    m_trayMenuKey = key;
    QList<TrayIcon::MenuEntry> entries;
    entries.append({loc.trayOpen(), true, [this] { applicationShouldHandleReopen(); }});
    // Enabled only while a run is going. The action reads the paused state when clicked, not the
    // state the menu was built with.
    entries.append({paused ? loc.trayResume() : loc.trayPause(), running, [this] {
                        PanelModel& panel = m_panel->model();
                        if (panel.property("isPaused").toBool())
                            panel.resumeUpload();
                        else
                            panel.pauseUpload();
                    }});
    // The default-constructed entry before the cards is added only when there are cards.
    if (!cards.isEmpty())
        entries.append(TrayIcon::MenuEntry{});
    // A busy card's entry is disabled. The id is captured by value because the card list is local
    // to this call.
    for (const auto& card : cards)
        entries.append({loc.ejectCardNamed(card.second), !model.isCardBusy(card.first),
                        [this, id = card.first] { m_panel->model().ejectCard(id); }});
    entries.append(TrayIcon::MenuEntry{});
    entries.append({loc.trayPreferences(), true, [this] { m_panel->model().openPreferences(); }});
    entries.append({loc.trayQuit(), true, [this] {
                        // During a run the panel asks first, so it must be in sight.
                        m_panel->model().requestQuit();
                        if (m_panel->model().showQuitConfirm())
                            applicationShouldHandleReopen();
                    }});
    m_statusItem->setMenu(entries);
}

// Does nothing while the popup is already open, so a reopen request never closes it.
void AppDelegate::showPopover() {
    if (!m_popover || !m_statusItem || m_popover->isShown())
        return;
    m_popover->showBelow(m_statusItem->geometry());
}

// A click on the icon while the popup is open first takes activation from it, so the popup is
// already hidden here. justClosedByClickOutside keeps that same click from reopening it.
void AppDelegate::togglePopover() {
    if (!m_popover || !m_statusItem)
        return;
    if (m_popover->isShown())
        m_popover->hide();
    else if (!m_popover->justClosedByClickOutside())
        m_popover->showBelow(m_statusItem->geometry());
}

// A visible window is only raised, so repeated reopens keep a single window.
void AppDelegate::showMainWindow() {
    if (m_mainWindow && m_mainWindow->isVisible()) {
        m_mainWindow->bringToFront();
        return;
    }
    // A closed window is replaced; the new one shows the same panel, with whatever upload runs.
    m_mainWindow = std::make_unique<PanelWindow>(m_engine, *m_panel);
    // Each new window gets the guard. Assigning the new window destroys the previous, closed one.
    m_mainWindow->setCloseGuard([this] { return mainWindowMayClose(); });
    m_mainWindow->bringToFront();
}

// True lets the window close, either because a tray keeps the app reachable or because no sync
// runs. Otherwise the model is asked to quit, which asks the user, and the window stays open.
bool AppDelegate::mainWindowMayClose() {
    PanelModel& model = m_panel->model();
    if (trayShown() || !model.isSyncRunning())
        return true;
    model.requestQuit();
    return false;
}

// Goes straight to the shared notifier, whose fallback set in setupNotifications shows the message
// from the tray.
void AppDelegate::sendNotification(const QString& title, const QString& body) {
    DesktopNotifier::shared().sendNotification(title, body);
}
