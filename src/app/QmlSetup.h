#pragma once

class QQmlEngine;
class QUrl;

// Prepares an engine for the Tidemark QML module: import path, the symbol image provider, the process-wide
// objects the panels bind to, and the retranslation of its qsTr texts on a language switch.
namespace QmlSetup {

void prepareEngine(QQmlEngine& engine);

// Before the first window, on Linux: without a GPU render node the GL stack is Mesa's software rasteriser, which costs
// about 90 MB of memory to draw what Qt Quick's own software renderer draws in a few; the user's QT_QUICK_BACKEND or
// QSG_RHI_BACKEND still decides when set.
void chooseSceneBackend();

// The panel's layout, bound to the panel model given as its required property "panel".
QUrl menuBarPanelSource();
// The preferences window; every opening creates a new one.
QUrl preferencesWindowSource();

} // namespace QmlSetup
