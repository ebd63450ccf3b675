/*
 * Resolves symbol image ids into tinted pixmaps by splitting the id into a name and an optional
 * colour and asking SymbolImages to draw it.
 */
#include "SymbolImageProvider.h"

#include "SymbolImages.h"

#include <QGuiApplication>
#include <QPalette>

SymbolImageProvider::SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}

QPixmap SymbolImageProvider::requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) {
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? id : id.left(slash);
    QColor color = QGuiApplication::palette().color(QPalette::WindowText);
    if (slash >= 0) {
        const QString colourText = id.mid(slash + 1);
        // A colour name is used as is and anything else gets '#' prepended: "ff3b30" becomes
        // "#ff3b30"; an unparsable colour keeps the text colour.
        const QColor parsed =
            QColor::isValidColorName(colourText) ? QColor(colourText) : QColor(QLatin1Char('#') + colourText);
        if (parsed.isValid())
            color = parsed;
    }
    const QSize pixelSize = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(32, 32);
    QPixmap result = SymbolImages::pixmap(name, pixelSize, color);
    // A transparent pixmap of the requested size stands in for an unknown name, so QML gets an
    // image instead of a load error.
    if (result.isNull()) {
        result = QPixmap(pixelSize);
        result.fill(Qt::transparent);
    }
    if (size)
        *size = result.size();
    return result;
}
