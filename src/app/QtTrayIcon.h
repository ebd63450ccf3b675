#pragma once

#include "TrayIcon.h"

#include <QMenu>
#include <QPoint>
#include <QSystemTrayIcon>

// The tray icon over QSystemTrayIcon (StatusNotifierItem or XEmbed, whichever the desktop offers). Each glyph goes
// out under a symbolic icon name of the desktop's theme, which the tray host draws in its panel's colours; our own
// glyph, tinted for the panel, is the picture for hosts without that name.
class QtTrayIcon : public TrayIcon {
public:
    QtTrayIcon();

    void setSymbol(const QString& symbolName) override;
    void setVisible(bool visible) override { m_icon.setVisible(visible); }
    bool isVisible() const override { return m_icon.isVisible(); }
    QRect geometry() const override;
    void showMessage(const QString& title, const QString& body) override;
    bool hasHost() const override;
    void setToolTip(const QString& text) override;
    void setMenu(const QList<MenuEntry>& entries) override;

    // The theme's name for one of our glyphs.
    static QString themedName(const QString& symbolName);

private:
    void showSymbol();

    QSystemTrayIcon m_icon;
    QString m_symbol;
    QMenu m_menu;
    QList<MenuEntry> m_entries;
    QPoint m_lastClick;
};
