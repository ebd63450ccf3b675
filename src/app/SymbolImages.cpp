/*
 * Maps interface symbol names to icons and draws them in one colour. The table holds the known
 * names and their theme names; bundledResource gates every lookup on it, icon prefers an installed
 * theme icon over the bundled SVG, pixmap tints that icon, and trayIcon tints the bundled SVG at
 * fixed sizes for the tray.
 */
#include "SymbolImages.h"

#include <QFile>
#include <QHash>
#include <QPainter>

namespace SymbolImages {

namespace {

// Symbol name → freedesktop icon name ("" where none fits).
const QHash<QString, QString>& table() {
    // A new symbol needs both an entry here and a matching SVG under :/icons/symbols, since
    // bundledResource builds the path from the key alone.
    static const QHash<QString, QString> entries{
        {QStringLiteral("camera"), QString()},
        {QStringLiteral("camera.fill"), QString()},
        {QStringLiteral("arrow.up.circle.fill"), QString()},
        {QStringLiteral("checkmark"), QStringLiteral("object-select-symbolic")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok-symbolic")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("window-close-symbolic")},
        {QStringLiteral("video.fill"), QStringLiteral("camera-video-symbolic")},
        {QStringLiteral("video.badge.waveform.fill"), QString()},
        {QStringLiteral("camera.macro"), QString()},
        {QStringLiteral("photo.fill"), QStringLiteral("image-x-generic-symbolic")},
        {QStringLiteral("photo.on.rectangle.angled"), QString()},
        {QStringLiteral("waveform"), QStringLiteral("audio-x-generic-symbolic")},
        {QStringLiteral("captions.bubble.fill"), QString()},
        {QStringLiteral("sdcard.fill"), QStringLiteral("media-flash-symbolic")},
        {QStringLiteral("internaldrive.fill"), QStringLiteral("drive-harddisk-symbolic")},
        {QStringLiteral("cable.connector.slash"), QString()},
        {QStringLiteral("trash"), QStringLiteral("user-trash-symbolic")},
        {QStringLiteral("trash.fill"), QStringLiteral("user-trash-full-symbolic")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh-symbolic")},
        {QStringLiteral("cup.and.saucer.fill"), QString()},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("icloud.and.arrow.up.fill"), QString()},
        {QStringLiteral("key.fill"), QStringLiteral("dialog-password-symbolic")},
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("edit-paste-symbolic")},
        {QStringLiteral("eye"), QStringLiteral("view-reveal-symbolic")},
        {QStringLiteral("eye.slash"), QStringLiteral("view-conceal-symbolic")},
        {QStringLiteral("globe"), QString()},
        {QStringLiteral("questionmark.circle"), QStringLiteral("help-about-symbolic")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start-symbolic")},
        {QStringLiteral("pause.fill"), QStringLiteral("media-playback-pause-symbolic")},
    };
    return entries;
}

// Tints whatever the icon draws: symbolic icons are one colour plus transparency.
QPixmap tinted(const QIcon& source, const QSize& size, const QColor& color) {
    QPixmap result(size);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    source.paint(&painter, QRect(QPoint(0, 0), size));
    // SourceIn keeps each pixel's alpha from the drawn icon and replaces its colour with the fill,
    // so whatever colour a theme icon has becomes the given one.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    return result;
}

} // namespace

QStringList symbolNames() {
    QStringList names = table().keys();
    // QHash keys come in no fixed order; sorting makes the list stable.
    names.sort();
    return names;
}

QString themeIconName(const QString& symbolName) {
    return table().value(symbolName);
}

QString bundledResource(const QString& symbolName) {
    // Names outside the table get no path, even if such a file exists.
    if (!table().contains(symbolName))
        return {};
    return QStringLiteral(":/icons/symbols/%1.svg").arg(symbolName);
}

QIcon icon(const QString& symbolName) {
    const QString resource = bundledResource(symbolName);
    if (resource.isEmpty())
        return {};
    const QString themeName = themeIconName(symbolName);
    // A theme name is used only if the current theme provides it; otherwise the bundled SVG is the
    // icon.
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    return QIcon(resource);
}

QPixmap pixmap(const QString& symbolName, const QSize& size, const QColor& color) {
    const QIcon source = icon(symbolName);
    // An empty size yields null just like an unknown name, rather than a zero-sized pixmap.
    if (source.isNull() || size.isEmpty())
        return {};
    return tinted(source, size, color);
}

QColor trayGlyphColor(bool darkPanel) {
    return darkPanel ? QColor(0xf6, 0xf6, 0xf8) : QColor(0x2a, 0x2a, 0x2e);
}

QIcon trayIcon(const QString& symbolName, bool darkPanel) {
    const QString resource = bundledResource(symbolName);
    if (resource.isEmpty())
        return {};
    const QIcon glyph(resource);
    QIcon result;
    // One tinted pixmap per common tray size lets the host pick an exact size instead of scaling a
    // single image.
    for (int side : {16, 22, 24, 32, 48, 64})
        result.addPixmap(tinted(glyph, QSize(side, side), trayGlyphColor(darkPanel)));
    result.setIsMask(true);
    return result;
}

} // namespace SymbolImages
