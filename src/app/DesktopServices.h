#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// Clipboard and browser for the panels.
class DesktopServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The clipboard's plain text; empty when it holds none (an image, nothing at all).
    Q_INVOKABLE QString clipboardText() const;
    Q_INVOKABLE void setClipboardText(const QString& text) const;
    // Opens an http(s) URL in the default browser; false for other URLs or when no browser could be started.
    Q_INVOKABLE bool openUrl(const QUrl& url) const { return openWebPage(url); }
    static bool openWebPage(const QUrl& url);
};
