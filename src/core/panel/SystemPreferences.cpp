/*
 * Exposes two machine-level preferences to the view: the start-at-login switch, read live from the
 * autostart entry, and a localized sentence saying where secrets are kept.
 */
#include "SystemPreferences.h"

#include "platform/Autostart.h"
#include "platform/SecretStoreChoice.h"
#include "texts/LocalizationManager.h"

SystemPreferences::SystemPreferences(QObject* parent) : SystemPreferences(LocalizationManager::shared(), parent) {}

SystemPreferences::SystemPreferences(LocalizationManager& loc, QObject* parent) : QObject(parent), m_loc(loc) {
    // The storage sentence is built from localized texts, so a language change must tell the view
    // to fetch it again.
    connect(&m_loc, &LocalizationManager::currentLanguageChanged, this, &SystemPreferences::secretStorageTextChanged);
}

bool SystemPreferences::startAtLogin() const {
    return Autostart::isEnabled();
}

void SystemPreferences::setStartAtLogin(bool enabled) {
    // The result is not checked; the emit below makes the view read isEnabled again, so the switch
    // shows whatever the entry now says.
    Autostart::setEnabled(enabled);
    // Also after a failure: the switch the user flipped goes back to what the entry says.
    Q_EMIT startAtLoginChanged();
}

QString SystemPreferences::secretStorageText() const {
    // The choice is asked at each read, so refresh picks up a store switched since the view last
    // read it.
    if (SecretStoreChoice::usesInsecureFile())
        return m_loc.secretsInFile(SecretStoreChoice::insecureFilePath());
    return m_loc.secretsInKeyring();
}

void SystemPreferences::refresh() {
    Q_EMIT startAtLoginChanged();
    Q_EMIT secretStorageTextChanged();
}
