#pragma once

#include <QQuickImageProvider>

// Serves the symbols to QML: "image://symbols/<name>" in the text colour, or "image://symbols/<name>/<colour>"
// with a colour name or hex digits without '#' ("image://symbols/trash.fill/ff3b30"). An unknown name gives
// an empty image rather than a warning.
class SymbolImageProvider : public QQuickImageProvider {
public:
    static constexpr const char* providerId = "symbols";

    SymbolImageProvider();
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) override;
};
