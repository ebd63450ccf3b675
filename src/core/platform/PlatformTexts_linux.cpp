/*
 * Linux wording of the platform texts, naming the system keyring and Secret Service.
 * QT_TRANSLATE_NOOP only marks each string for extraction under "Preferences" and returns it
 * untranslated.
 */
#include "platform/PlatformTexts.h"

#include <QCoreApplication>

namespace PlatformTexts {

const char* credentialsSubheader() {
    return QT_TRANSLATE_NOOP("Preferences",
                             "All credentials are encrypted and stored in the system keyring (Secret Service)");
}

const char* saveToKeychain() {
    return QT_TRANSLATE_NOOP("Preferences", "Save Credentials to Keyring");
}

const char* credentialsSavedSuccess() {
    return QT_TRANSLATE_NOOP("Preferences", "✅ Credentials saved securely to the keyring!");
}

const char* secretsInKeyring() {
    return QT_TRANSLATE_NOOP("Preferences", "Secrets are kept in the system keyring (Secret Service).");
}

} // namespace PlatformTexts
