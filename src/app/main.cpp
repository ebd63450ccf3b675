#include "AppDelegate.h"
#include "DesktopServices.h"
#include "PanelInstance.h"
#include "QmlSetup.h"
#include "QtTrayIcon.h"
#include "SingleInstance.h"
#include "TimerSource.h"

#include "account/AuthManager.h"
#include "common/AppIdentity.h"
#include "common/SettingsMigration.h"
#include "platform/VolumeSource.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QSystemTrayIcon>

#include <cstdio>
#include <cstring>

namespace {

const char* const usage =
    "Usage: tidemark [--background]\n\n"
    "The Tidemark tray application: gets the media of DJI cameras and cards into Google Drive.\n\n"
    "  --background  start without opening a window when a tray icon is shown and no DJI\n"
    "                volume is connected (the start at login uses it)\n"
    "  -h, --help    print this text\n\n"
    "A second start asks the running instance to show its panel. See tidemark(1).\n";

} // namespace

int main(int argc, char* argv[]) {
    // Answered before any display is opened.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
    }
    QmlSetup::chooseSceneBackend();
    QApplication app(argc, argv);
    bool inBackground = false;
    // Qt has taken its own options (-platform, -style, ...) out by now.
    for (const QString& argument : app.arguments().mid(1)) {
        if (argument != QLatin1String("--background")) {
            std::fprintf(stderr, "tidemark: unknown option '%s'\n%s", qPrintable(argument), usage);
            return 2;
        }
        inBackground = true;
    }
    QApplication::setApplicationName(AppIdentity::displayName());
    // The same place as tidemark-cli's settings; an older build's file under "Unknown Organization" comes along.
    QApplication::setOrganizationName(AppIdentity::displayName());
    SettingsMigration::adoptUnnamedOrganizationFile();
    QApplication::setDesktopFileName(AppIdentity::desktopFileId());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app/tidemark.svg")));
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
        QQuickStyle::setStyle(QStringLiteral("Basic"));

    SingleInstance instance;
    if (!instance.claim())
        return 0;

    // The preferences' sign-in opens the user's default browser; when none starts, the window offers the URL.
    AuthManager::shared().setBrowserOpener(&DesktopServices::openWebPage);

    QQmlEngine engine;
    QmlSetup::prepareEngine(engine);

    // Qt decides once per process whether its icon goes to a StatusNotifierWatcher, at the first tray icon (or
    // availability check): with a session bus the icon is made only once a watcher is there, maybe after start-up
    // (a race at login).
    const QString trayWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection session = QDBusConnection::sessionBus();
    const bool trayNow = session.isConnected()
                             ? session.interface() && session.interface()->isServiceRegistered(trayWatcher).value()
                             : QSystemTrayIcon::isSystemTrayAvailable();
    std::unique_ptr<TrayIcon> tray;
    if (trayNow)
        tray = std::make_unique<QtTrayIcon>();
    // Closing the window leaves the tray icon running.
    QApplication::setQuitOnLastWindowClosed(!trayNow);
    AppDelegate delegate(std::move(tray), std::make_unique<QtTimerSource>(), createVolumeSource(), &engine);
    // The panel's quit, asked first during an upload.
    QObject::connect(&delegate.panel().model(), &PanelModel::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate,
                     [&delegate] { delegate.applicationShouldHandleReopen(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });
    delegate.applicationDidFinishLaunching(inBackground);
    QDBusServiceWatcher trayHost(trayWatcher, session, QDBusServiceWatcher::WatchForRegistration);
    if (!trayNow && session.isConnected()) {
        QObject::connect(&trayHost, &QDBusServiceWatcher::serviceRegistered, &delegate, [&delegate] {
            QApplication::setQuitOnLastWindowClosed(false);
            delegate.attachTray(std::make_unique<QtTrayIcon>());
        });
    }
    return app.exec();
}
