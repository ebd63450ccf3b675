#include "QmlSetup.h"

#include "SymbolImageProvider.h"

#include "shell/LocalizationManager.h"

#include <QQmlEngine>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TidemarkPlugin)

namespace QmlSetup {

void prepareEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QLatin1String(SymbolImageProvider::providerId), new SymbolImageProvider);
    static const bool registered = [] {
        qmlRegisterSingletonInstance("Tidemark", 1, 0, "Localization", &LocalizationManager::shared());
        return true;
    }();
    Q_UNUSED(registered);
}

QUrl panelSource() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Tidemark/qml/Panel.qml"));
}

} // namespace QmlSetup
