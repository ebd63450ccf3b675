#pragma once

class QQmlEngine;
class QUrl;

// Prepares an engine for the Tidemark QML module: import path, the symbol image provider, the process-wide
// objects the panels bind to, and the retranslation of its qsTr texts on a language switch.
namespace QmlSetup {

void prepareEngine(QQmlEngine& engine);

// The panel's layout, bound to the panel model given as its required property "panel".
QUrl menuBarPanelSource();
// The preferences window; every opening creates a new one.
QUrl preferencesWindowSource();

} // namespace QmlSetup
