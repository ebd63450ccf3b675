#include "AppDelegate.h"
#include "DesktopServices.h"
#include "QmlSetup.h"
#include "QtTrayIcon.h"
#include "SingleInstance.h"
#include "TimerSource.h"

#include "account/AuthManager.h"
#include "common/AppIdentity.h"
#include "platform/VolumeSource.h"

#include <QApplication>
#include <QIcon>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QSystemTrayIcon>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppIdentity::displayName());
    QApplication::setDesktopFileName(AppIdentity::desktopFileId());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app/tidemark.svg")));
    // Closing the window leaves the tray icon running.
    QApplication::setQuitOnLastWindowClosed(!QSystemTrayIcon::isSystemTrayAvailable());
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
        QQuickStyle::setStyle(QStringLiteral("Fusion"));

    SingleInstance instance;
    if (!instance.claim())
        return 0;

    // The preferences' sign-in opens the user's default browser; when none starts, the window offers the URL.
    AuthManager::shared().setBrowserOpener(&DesktopServices::openWebPage);

    QQmlEngine engine;
    QmlSetup::prepareEngine(engine);
    // The panel's quit action.
    QObject::connect(&engine, &QQmlEngine::quit, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    std::unique_ptr<TrayIcon> tray;
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray = std::make_unique<QtTrayIcon>();
    AppDelegate delegate(std::move(tray), std::make_unique<QtTimerSource>(), createVolumeSource(), &engine);
    QObject::connect(&instance, &SingleInstance::reopenRequested, &delegate,
                     [&delegate] { delegate.applicationShouldHandleReopen(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });
    delegate.applicationDidFinishLaunching();
    return app.exec();
}
