/*
 * Shows the shared panel in a fixed-size window titled in the current language. closeEvent
 * consults the guard set by the owner: when it returns false, the close is ignored and the window
 * stays. Without a guard, every close goes through.
 */
#include "PanelWindow.h"

#include "PanelInstance.h"
#include "PanelSize.h"
#include "WindowPlacement.h"

#include "texts/LocalizationManager.h"

#include <QCloseEvent>

PanelWindow::PanelWindow(QQmlEngine* engine, PanelInstance& panel) : QQuickView(engine, nullptr), m_panel(panel) {
    setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    LocalizationManager& loc = LocalizationManager::shared();
    setTitle(loc.controlCenterTitle());
    connect(&loc, &LocalizationManager::currentLanguageChanged, this,
            [this, &loc] { setTitle(loc.controlCenterTitle()); });
    setResizeMode(QQuickView::SizeRootObjectToView);
    setMinimumSize(PanelSize::size());
    // Equal minimum and maximum sizes keep the user from resizing the window.
    setMaximumSize(PanelSize::size());
    resize(PanelSize::size());
    WindowPlacement::centerOnPrimaryScreen(*this);
    m_panel.load(*this);
}

void PanelWindow::bringToFront() {
    show();
    raise();
    requestActivate();
}

void PanelWindow::closeEvent(QCloseEvent* event) {
    // An empty guard lets the close through.
    if (m_mayClose && !m_mayClose()) {
        event->ignore();
        return;
    }
    QQuickView::closeEvent(event);
}
