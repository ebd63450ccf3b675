#include "QtTrayIcon.h"

#include "Appearance.h"
#include "SymbolImages.h"

#include "common/AppIdentity.h"

QtTrayIcon::QtTrayIcon() {
    m_icon.setToolTip(AppIdentity::displayName());
    QObject::connect(&m_icon, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            activated();
    });
    // The panel's background is not published; the desktop's light or dark preference stands in for it.
    QObject::connect(&Appearance::shared(), &Appearance::darkChanged, &m_icon, [this] { showSymbol(); });
}

void QtTrayIcon::setSymbol(const QString& symbolName) {
    m_symbol = symbolName;
    showSymbol();
}

void QtTrayIcon::showSymbol() {
    m_icon.setIcon(SymbolImages::trayIcon(m_symbol, Appearance::shared().isDark()));
}

void QtTrayIcon::showMessage(const QString& title, const QString& body) {
    m_icon.showMessage(title, body, QSystemTrayIcon::Information);
}
