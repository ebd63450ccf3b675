#pragma once

#include "StatusIconController.h"

#include <QObject>
#include <QPointer>

#include <memory>

class DeviceDetector;
class PanelInstance;
class PanelPopup;
class PanelWindow;
class QQmlEngine;
class TimerSource;
class TrayIcon;
class VolumeSource;

// Starts the application: tray icon and its states, the panel in the popup (a card is connected) or in the
// window, reopen requests, user notifications. The process has one panel (one detector, ledger and engine), and
// the popup and the window both show it.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // tray is null where the desktop has no tray: the window then hosts the panel.
    AppDelegate(std::unique_ptr<TrayIcon> tray, std::unique_ptr<TimerSource> timers,
                std::unique_ptr<VolumeSource> volumes, QQmlEngine* engine, QObject* parent = nullptr);
    ~AppDelegate() override;

    // inBackground (a start at login): with a tray icon, nothing opens unless a DJI volume is connected.
    void applicationDidFinishLaunching(bool inBackground = false);
    void applicationWillTerminate();
    // Another launch asked this instance to come forward.
    bool applicationShouldHandleReopen();
    // A tray host appeared after start-up: the icon and its popup join the window.
    void attachTray(std::unique_ptr<TrayIcon> tray);

    void showPopover();
    void togglePopover();
    void showMainWindow();

    // Posts a user notification now (the panel calls this when a sync ends).
    static void sendNotification(const QString& title, const QString& body);

    const StatusIconController& statusIcon() const { return m_statusIcon; }
    DeviceDetector& detector() const { return *m_detector; }
    PanelInstance& panel() const { return *m_panel; }
    PanelPopup* popover() const { return m_popover.get(); }
    PanelWindow* mainWindow() const { return m_mainWindow.get(); }

private:
    void setupStatusItem();
    void setupPopover();
    void setupNotifications();
    void setupDeviceAndUploadMonitoring();
    // Without a tray, closing the window quits: during an upload the user is asked first.
    bool mainWindowMayClose();
    // A tray icon that a tray host shows now.
    bool trayShown() const;
    // The icon's error and wait, its tooltip and its menu, from the panel's state.
    void updateTrayDetails();
    QString trayToolTip() const;

    std::unique_ptr<TrayIcon> m_statusItem;
    std::unique_ptr<TimerSource> m_timers;
    QQmlEngine* m_engine;
    // Declared before the containers, which are bound to its model and must go first.
    std::unique_ptr<PanelInstance> m_panel;
    DeviceDetector* m_detector; // the panel model's
    qsizetype m_listedDevices = 0;
    QStringList m_trayMenuKey; // what the menu shows now, to rebuild it only when that changes
    StatusIconController m_statusIcon;
    std::unique_ptr<PanelPopup> m_popover;
    std::unique_ptr<PanelWindow> m_mainWindow;
};
