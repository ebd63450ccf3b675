#pragma once

#include <QQuickView>

class PanelInstance;

// The standalone panel window: titled, closable, not resizable, centred. Kept (hidden) when the user closes it.
class PanelWindow : public QQuickView {
    Q_OBJECT

public:
    PanelWindow(QQmlEngine* engine, const QString& title);

    // The panel this container hosts; each container has its own.
    PanelInstance& panel() const { return *m_panel; }

    void bringToFront();

private:
    PanelInstance* m_panel; // a child, so it outlives the layout bound to it
};
