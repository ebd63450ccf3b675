#pragma once

#include "TrayIcon.h"

#include <QSystemTrayIcon>

// The tray icon over QSystemTrayIcon (StatusNotifierItem or XEmbed, whichever the desktop offers).
class QtTrayIcon : public TrayIcon {
public:
    QtTrayIcon();

    void setSymbol(const QString& symbolName) override;
    void setVisible(bool visible) override { m_icon.setVisible(visible); }
    bool isVisible() const override { return m_icon.isVisible(); }
    QRect geometry() const override { return m_icon.geometry(); }
    void showMessage(const QString& title, const QString& body) override;

private:
    void showSymbol();

    QSystemTrayIcon m_icon;
    QString m_symbol;
};
