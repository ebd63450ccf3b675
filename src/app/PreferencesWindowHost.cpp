#include "PreferencesWindowHost.h"

#include "QmlSetup.h"
#include "WindowPlacement.h"

#include <QQmlComponent>
#include <QQuickWindow>

PreferencesWindowHost::PreferencesWindowHost(QQmlEngine* engine, QObject* parent) : QObject(parent), m_engine(engine) {}

PreferencesWindowHost::~PreferencesWindowHost() = default;

void PreferencesWindowHost::open() {
    if (m_window && m_window->isVisible()) {
        // Activation alone leaves a window buried under others where the window manager refuses focus stealing.
        if (m_window->windowStates() & Qt::WindowMinimized)
            m_window->showNormal();
        m_window->raise();
        m_window->requestActivate();
        return;
    }
    QQmlComponent component(m_engine, QmlSetup::preferencesWindowSource());
    auto* window = qobject_cast<QQuickWindow*>(component.create());
    if (!window) {
        // Only a broken build gets here; the component says why.
        qWarning("preferences window: %s", qPrintable(component.errorString()));
        return;
    }
    m_window.reset(window);
    WindowPlacement::centerOnPrimaryScreen(*m_window);
    m_window->show();
    m_window->requestActivate();
}
