#pragma once

#include <QQuickView>

// The frameless popup that drops down from the tray icon. It has no taskbar entry and closes when the user
// clicks elsewhere (it loses activation).
class PanelPopup : public QQuickView {
    Q_OBJECT

public:
    PanelPopup(QQmlEngine* engine, const QUrl& panelSource);

    // Places it by the icon (see PopupPlacement) and shows it activated.
    void showBelow(const QRect& iconGeometry);
    bool isShown() const { return isVisible(); }

private:
    void onActiveChanged();

    bool m_wasActive = false;
};
