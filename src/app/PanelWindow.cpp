#include "PanelWindow.h"

#include "PanelInstance.h"
#include "PanelSize.h"

#include <QGuiApplication>
#include <QScreen>

PanelWindow::PanelWindow(QQmlEngine* engine, const QString& title)
    : QQuickView(engine, nullptr), m_panel(new PanelInstance(engine, {}, this)) {
    setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setTitle(title);
    setResizeMode(QQuickView::SizeRootObjectToView);
    setMinimumSize(PanelSize::size());
    setMaximumSize(PanelSize::size());
    resize(PanelSize::size());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), PanelSize::size());
        frame.moveCenter(screen->availableGeometry().center());
        setPosition(frame.topLeft());
    }
    m_panel->load(*this);
}

void PanelWindow::bringToFront() {
    show();
    requestActivate();
}
