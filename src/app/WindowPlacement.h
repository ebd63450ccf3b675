#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace WindowPlacement {

// Standalone windows open in the middle of the primary screen's available area, at their current size.
inline void centerOnPrimaryScreen(QWindow& window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(), window.size());
    frame.moveCenter(screen->availableGeometry().center());
    window.setPosition(frame.topLeft());
}

} // namespace WindowPlacement
