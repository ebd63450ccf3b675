#include "PanelWindow.h"

#include "PanelInstance.h"
#include "PanelSize.h"
#include "WindowPlacement.h"

PanelWindow::PanelWindow(QQmlEngine* engine, const QString& title)
    : QQuickView(engine, nullptr), m_panel(new PanelInstance(engine, {}, this)) {
    setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setTitle(title);
    setResizeMode(QQuickView::SizeRootObjectToView);
    setMinimumSize(PanelSize::size());
    setMaximumSize(PanelSize::size());
    resize(PanelSize::size());
    WindowPlacement::centerOnPrimaryScreen(*this);
    m_panel->load(*this);
}

void PanelWindow::bringToFront() {
    show();
    requestActivate();
}
