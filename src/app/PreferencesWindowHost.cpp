#include "PreferencesWindowHost.h"

#include "QmlSetup.h"
#include "WindowPlacement.h"

#include <QQmlComponent>
#include <QQuickWindow>

PreferencesWindowHost::PreferencesWindowHost(QQmlEngine* engine, QObject* parent) : QObject(parent), m_engine(engine) {}

PreferencesWindowHost::~PreferencesWindowHost() = default;

void PreferencesWindowHost::open() {
    if (m_window && m_window->isVisible()) {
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
