#pragma once

#include <QObject>

#include <memory>

class QQmlEngine;
class QQuickWindow;

// The preferences window of one panel: opened on request, brought forward while it is visible, made anew
// (with a fresh form) once the user closed it.
class PreferencesWindowHost : public QObject {
    Q_OBJECT

public:
    explicit PreferencesWindowHost(QQmlEngine* engine, QObject* parent = nullptr);
    ~PreferencesWindowHost() override;

    void open();
    // The window of the last opening, or null before the first one.
    QQuickWindow* window() const { return m_window.get(); }

private:
    QQmlEngine* m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};
