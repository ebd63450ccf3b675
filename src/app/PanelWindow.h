#pragma once

#include <QQuickView>

#include <functional>

class PanelInstance;

// The standalone panel window: titled, closable, not resizable, centred. Kept (hidden) when the user closes it.
// Its title follows the interface language.
class PanelWindow : public QQuickView {
    Q_OBJECT

public:
    // panel: the process's panel, which outlives this window.
    PanelWindow(QQmlEngine* engine, PanelInstance& panel);

    PanelInstance& panel() const { return m_panel; }

    void bringToFront();
    // Asked when the user closes the window; false keeps it open (the guard then asks the user itself).
    void setCloseGuard(std::function<bool()> mayClose) { m_mayClose = std::move(mayClose); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    PanelInstance& m_panel;
    std::function<bool()> m_mayClose;
};
