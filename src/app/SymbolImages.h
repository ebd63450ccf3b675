#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

// The one table from the interface's symbol names ("camera.fill", "trash", ...) to our icons: the desktop theme's
// symbolic icon where a fitting one exists, else a glyph of our own drawing (bundled, always present).
namespace SymbolImages {

// Every symbol name the interface uses.
QStringList symbolNames();

// The freedesktop icon name tried first; empty when no theme icon fits.
QString themeIconName(const QString& symbolName);
// The bundled glyph; empty for an unknown name.
QString bundledResource(const QString& symbolName);

// The symbol's icon; a null icon for an unknown name (the caller then shows no image).
QIcon icon(const QString& symbolName);
// The symbol drawn in one colour at the given pixel size; null for an unknown name.
QPixmap pixmap(const QString& symbolName, const QSize& size, const QColor& color);

// The tray icon: always our own glyph (the tray must look the same on every theme), light for a dark panel and
// dark for a light one, and marked as a mask so that a host that recolours symbolic icons may tint it.
QIcon trayIcon(const QString& symbolName, bool darkPanel = false);
// The glyph's colour on a dark or a light panel.
QColor trayGlyphColor(bool darkPanel);

} // namespace SymbolImages
