#pragma once

#include <QRect>
#include <QString>

#include <QList>

#include <functional>

// The status icon in the desktop's tray.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;

    // Shows the named symbol (see SymbolImages), monochrome so light and dark panels both show it.
    virtual void setSymbol(const QString& symbolName) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    // Where the icon is on screen; empty when the tray host does not say.
    virtual QRect geometry() const = 0;
    // A balloon from the icon: where notifications go without a notification service.
    virtual void showMessage(const QString& title, const QString& body) = 0;

    // The tray host is there now; a host that appears later still gets the icon.
    virtual bool hasHost() const { return true; }
    virtual void setToolTip(const QString& text) = 0;
    // The context menu; an entry without text is a separator.
    struct MenuEntry {
        QString text;
        bool enabled = true;
        std::function<void()> triggered;
    };
    virtual void setMenu(const QList<MenuEntry>& entries) = 0;

    // Called on a click on the icon.
    void setActivationHandler(std::function<void()> handler) { m_onActivated = std::move(handler); }

protected:
    void activated() const {
        if (m_onActivated)
            m_onActivated();
    }

private:
    std::function<void()> m_onActivated;
};
