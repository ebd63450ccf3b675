#include "QmlSetup.h"

#include "Appearance.h"
#include "SymbolImageProvider.h"

#include "account/AuthManager.h"
#include "panel/SettingsForm.h"
#include "panel/SystemPreferences.h"
#include "texts/AppFormatters.h"
#include "texts/LocalizationManager.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TidemarkPlugin)

namespace QmlSetup {

void prepareEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QLatin1String(SymbolImageProvider::providerId), new SymbolImageProvider);
    static const bool registered = [] {
        // Per engine: the popup, the windows and the tests may each have their own.
        qmlRegisterSingletonType<LocalizationManager>("Tidemark", 1, 0, "Localization",
                                                      [](QQmlEngine*, QJSEngine*) -> QObject* {
                                                          LocalizationManager* loc = &LocalizationManager::shared();
                                                          QJSEngine::setObjectOwnership(loc, QJSEngine::CppOwnership);
                                                          return loc;
                                                      });
        // Asked per engine, so an engine made after the account store was replaced sees the new one.
        qmlRegisterSingletonType<AuthManager>("Tidemark", 1, 0, "Auth", [](QQmlEngine*, QJSEngine*) -> QObject* {
            AuthManager* manager = &AuthManager::shared();
            QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
            return manager;
        });
        qmlRegisterSingletonType<Appearance>("Tidemark", 1, 0, "Appearance", [](QQmlEngine*, QJSEngine*) -> QObject* {
            Appearance* appearance = &Appearance::shared();
            QJSEngine::setObjectOwnership(appearance, QJSEngine::CppOwnership);
            return appearance;
        });
        qmlRegisterType<SettingsForm>("Tidemark", 1, 0, "SettingsForm");
        qmlRegisterType<SystemPreferences>("Tidemark", 1, 0, "SystemPreferences");
        if (AppFormatters::loadAppIcon().isNull())
            AppFormatters::setAppIconLoader(
                [] { return QVariant(QUrl(QStringLiteral("qrc:/icons/app/tidemark.svg"))); });
        return true;
    }();
    Q_UNUSED(registered);
}

QUrl menuBarPanelSource() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Tidemark/qml/MenuBarPanel.qml"));
}

QUrl preferencesWindowSource() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Tidemark/qml/PreferencesWindow.qml"));
}

} // namespace QmlSetup
