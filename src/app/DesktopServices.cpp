/*
 * Wraps the Qt clipboard and URL opener. openWebPage passes only valid http and https URLs, with
 * the scheme compared case-insensitively, to the browser.
 */
#include "DesktopServices.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>

QString DesktopServices::clipboardText() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Null clipboard data and data without text both give an empty string.
    if (!data || !data->hasText())
        return {};
    return data->text();
}

void DesktopServices::setClipboardText(const QString& text) const {
    QGuiApplication::clipboard()->setText(text);
}

bool DesktopServices::openWebPage(const QUrl& url) {
    // Web pages only: a file or custom-scheme URL would start whatever program handles it.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return false;
    return QDesktopServices::openUrl(url);
}
