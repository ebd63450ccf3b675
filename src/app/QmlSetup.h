#pragma once

class QQmlEngine;
class QUrl;

// Prepares an engine for the Tidemark QML module: import path, the symbol image provider, the process-wide
// objects the panels bind to.
namespace QmlSetup {

void prepareEngine(QQmlEngine& engine);

// The panel's root component; every container loads its own instance.
QUrl panelSource();

} // namespace QmlSetup
