#include "AppDelegate.h"

#include "PanelInstance.h"
#include "PanelPopup.h"
#include "PanelWindow.h"
#include "TimerSource.h"
#include "TrayIcon.h"

#include "media/DeviceDetector.h"
#include "platform/DesktopNotifier.h"
#include "platform/VolumeSource.h"
#include "upload/UploadNotificationCenter.h"

namespace {

std::unique_ptr<PanelModel> panelModel(std::unique_ptr<VolumeSource> volumes) {
    PanelModel::Services services;
    services.detector = std::make_unique<DeviceDetector>(std::move(volumes));
    return std::make_unique<PanelModel>(std::move(services));
}

} // namespace

AppDelegate::AppDelegate(std::unique_ptr<TrayIcon> tray, std::unique_ptr<TimerSource> timers,
                         std::unique_ptr<VolumeSource> volumes, QQmlEngine* engine, QObject* parent)
    : QObject(parent), m_statusItem(std::move(tray)), m_timers(std::move(timers)), m_engine(engine),
      m_panel(std::make_unique<PanelInstance>(engine, panelModel(std::move(volumes)))),
      m_detector(&m_panel->model().detector()),
      m_statusIcon(m_statusItem.get(), *m_timers, [this] { return !m_detector->connectedDevices().isEmpty(); }) {}

AppDelegate::~AppDelegate() {
    DesktopNotifier::shared().setFallback({});
}

void AppDelegate::applicationDidFinishLaunching(bool inBackground) {
    setupStatusItem();
    setupPopover();
    setupNotifications();
    setupDeviceAndUploadMonitoring();
    // Without a tray there is no popup to drop down: the window is the only way to reach the panel.
    if (!m_detector->connectedDevices().isEmpty() && m_statusItem)
        showPopover();
    else if (!inBackground || !m_statusItem)
        showMainWindow();
}

void AppDelegate::applicationWillTerminate() {
    m_statusIcon.stopTimers();
}

bool AppDelegate::applicationShouldHandleReopen() {
    if (m_statusItem && m_statusItem->isVisible())
        togglePopover();
    else
        showMainWindow();
    return true;
}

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
    m_popover = std::make_unique<PanelPopup>(m_engine, *m_panel);
}

void AppDelegate::setupNotifications() {
    // A desktop without a notification service still shows the message, from the tray icon.
    DesktopNotifier::shared().setFallback([this](const QString& title, const QString& body) {
        if (m_statusItem)
            m_statusItem->showMessage(title, body);
    });
}

void AppDelegate::setupDeviceAndUploadMonitoring() {
    m_detector->scanExistingVolumes();
    m_listedDevices = m_detector->connectedDevices().size();
    m_statusIcon.launched();
    // The icon follows the detector's settled list, which the detector keeps from the same volume events.
    connect(m_detector, &DeviceDetector::connectedDevicesChanged, this, [this] {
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
    connect(&m_panel->model(), &PanelModel::panelRequested, this, [this] {
        if (m_statusItem && m_statusItem->isVisible())
            showPopover();
        else
            showMainWindow();
    });
}

void AppDelegate::showPopover() {
    if (!m_popover || !m_statusItem || m_popover->isShown())
        return;
    m_popover->showBelow(m_statusItem->geometry());
}

void AppDelegate::togglePopover() {
    if (!m_popover || !m_statusItem)
        return;
    if (m_popover->isShown())
        m_popover->hide();
    else if (!m_popover->justClosedByClickOutside())
        m_popover->showBelow(m_statusItem->geometry());
}

void AppDelegate::showMainWindow() {
    if (m_mainWindow && m_mainWindow->isVisible()) {
        m_mainWindow->bringToFront();
        return;
    }
    // A closed window is replaced; the new one shows the same panel, with whatever upload runs.
    m_mainWindow = std::make_unique<PanelWindow>(m_engine, *m_panel);
    m_mainWindow->setCloseGuard([this] { return mainWindowMayClose(); });
    m_mainWindow->bringToFront();
}

bool AppDelegate::mainWindowMayClose() {
    PanelModel& model = m_panel->model();
    if (m_statusItem || !model.isSyncRunning())
        return true;
    model.requestQuit();
    return false;
}

void AppDelegate::sendNotification(const QString& title, const QString& body) {
    DesktopNotifier::shared().sendNotification(title, body);
}
