#include "QtTrayIcon.h"

#include "SymbolImages.h"

#include "common/AppIdentity.h"

QtTrayIcon::QtTrayIcon() {
    m_icon.setToolTip(AppIdentity::displayName());
    QObject::connect(&m_icon, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            activated();
    });
}

void QtTrayIcon::setSymbol(const QString& symbolName) {
    m_icon.setIcon(SymbolImages::trayIcon(symbolName));
}

void QtTrayIcon::showMessage(const QString& title, const QString& body) {
    m_icon.showMessage(title, body, QSystemTrayIcon::Information);
}
