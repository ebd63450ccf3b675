#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the panel popup goes: under the tray icon (above it when the panel sits at the bottom of the screen),
// horizontally centred on the icon, kept inside the screen's available area. Without icon geometry (many tray
// hosts report none) it goes near the top-right corner of the screen.
namespace PopupPlacement {

constexpr int margin = 4;

QPoint popupPosition(const QRect& iconGeometry, const QRect& availableScreen, const QSize& popupSize);

} // namespace PopupPlacement
