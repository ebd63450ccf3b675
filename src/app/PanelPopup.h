#pragma once

#include <QElapsedTimer>
#include <QQuickView>

class PanelInstance;

// The frameless popup that drops down from the tray icon. It has no taskbar entry and closes when the user
// clicks elsewhere (it loses activation).
class PanelPopup : public QQuickView {
    Q_OBJECT

public:
    // panel: the process's panel, which outlives this popup.
    PanelPopup(QQmlEngine* engine, PanelInstance& panel);

    PanelInstance& panel() const { return m_panel; }

    // Places it by the icon (see PopupPlacement) and shows it activated.
    void showBelow(const QRect& iconGeometry);
    bool isShown() const { return isVisible(); }
    // A click on the tray icon first takes activation from the popup, which closes it; the click that follows
    // must not open it again.
    bool justClosedByClickOutside() const;

protected:
    // Escape closes the popup, unless a dialog in it took the key for itself.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onActiveChanged();

    PanelInstance& m_panel;
    bool m_wasActive = false;
    QElapsedTimer m_closedByDeactivation;
};
