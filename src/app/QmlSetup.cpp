/*
 * Sets up the process and each QML engine before a panel loads: picks the scene backend, registers
 * the statically linked module, adds the symbol image provider and a fallback app icon, and ties
 * retranslation to language switches.
 */
#include "QmlSetup.h"

#include "SymbolImageProvider.h"

#include "texts/AppFormatters.h"
#include "texts/LocalizationManager.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

// Registers the module's statically linked plugin so its types resolve when a view imports it.
Q_IMPORT_QML_PLUGIN(TidemarkPlugin)

namespace QmlSetup {

void chooseSceneBackend() {
#ifdef Q_OS_LINUX
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return;
    // QDir::System is needed because render nodes are device files, which the Files filter alone
    // does not list.
    const QStringList renderNodes =
        QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files);
    if (renderNodes.isEmpty())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
#endif
}

void prepareEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QLatin1String(SymbolImageProvider::providerId), new SymbolImageProvider);
    // The static initializer runs once per process, so later engines keep whatever icon loader is
    // then set; the fallback goes in only when no loader yields an icon.
    static const bool iconLoaderSet = [] {
        if (AppFormatters::loadAppIcon().isNull())
            AppFormatters::setAppIconLoader(
                [] { return QVariant(QUrl(QStringLiteral("qrc:/icons/app/tidemark.svg"))); });
        return true;
    }();
    Q_UNUSED(iconLoaderSet);
    // The switch has installed the new catalog already: every qsTr binding is evaluated again.
    QObject::connect(&LocalizationManager::shared(), &LocalizationManager::currentLanguageChanged, &engine,
                     [&engine] { engine.retranslate(); });
}

QUrl menuBarPanelSource() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Tidemark/qml/MenuBarPanel.qml"));
}

QUrl preferencesWindowSource() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Tidemark/qml/PreferencesWindow.qml"));
}

} // namespace QmlSetup
