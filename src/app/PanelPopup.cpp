/*
 * Drops the shared panel down from the tray icon and hides it when it loses activation or on an
 * unhandled Escape. showBelow chooses the screen under the icon, positions the popup and resets
 * m_wasActive. onActiveChanged hides the popup only after it has been active once and starts a
 * timer. That timer lets a tray click tell whether it has just closed the popup.
 */
#include "PanelPopup.h"

#include "PanelInstance.h"
#include "PanelSize.h"
#include "PopupPlacement.h"

#include "texts/LocalizationManager.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

PanelPopup::PanelPopup(QQmlEngine* engine, PanelInstance& panel) : QQuickView(engine, nullptr), m_panel(panel) {
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setResizeMode(QQuickView::SizeRootObjectToView);
    setColor(Qt::transparent);
    // Never drawn (frameless), but a screen reader names the window by it.
    LocalizationManager& loc = LocalizationManager::shared();
    setTitle(loc.panelWindowName());
    connect(&loc, &LocalizationManager::currentLanguageChanged, this,
            [this, &loc] { setTitle(loc.panelWindowName()); });
    resize(PanelSize::size());
    m_panel.load(*this);
    connect(this, &QWindow::activeChanged, this, &PanelPopup::onActiveChanged);
}

void PanelPopup::showBelow(const QRect& iconGeometry) {
    // An invalid icon rectangle, or one on no screen, falls back to the primary screen. With no
    // screen at all, the popup keeps its last position.
    QScreen* screen = iconGeometry.isValid() ? QGuiApplication::screenAt(iconGeometry.center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        setScreen(screen);
        setPosition(PopupPlacement::popupPosition(iconGeometry, screen->availableGeometry(), PanelSize::size()));
    }
    m_wasActive = false;
    show();
    requestActivate();
}

void PanelPopup::onActiveChanged() {
    // Closing only after it was active once keeps a slow window manager from closing it at birth.
    if (isActive())
        m_wasActive = true;
    else if (m_wasActive && isVisible()) {
        hide();
        // Records the close time for justClosedByClickOutside.
        m_closedByDeactivation.start();
    }
}

void PanelPopup::keyPressEvent(QKeyEvent* event) {
    QQuickView::keyPressEvent(event);
    // The view handles the key first; the popup hides only if nothing in it accepted Escape.
    if (event->key() == Qt::Key_Escape && !event->isAccepted()) {
        hide();
        event->accept();
    }
}

bool PanelPopup::justClosedByClickOutside() const {
    constexpr int clickWindowMs = 300;
    // Example: a close 120 ms ago counts; one 300 ms or more ago does not, and neither does a
    // popup never closed by deactivation.
    return m_closedByDeactivation.isValid() && m_closedByDeactivation.elapsed() < clickWindowMs;
}
