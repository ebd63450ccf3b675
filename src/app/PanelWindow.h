#pragma once

#include <QQuickView>

// The standalone panel window: titled, closable, not resizable, centred. Kept (hidden) when the user closes it.
class PanelWindow : public QQuickView {
    Q_OBJECT

public:
    PanelWindow(QQmlEngine* engine, const QUrl& panelSource, const QString& title);

    void bringToFront();
};
