/*
 * Builds the command line's stderr texts about where secrets are kept, and switches to the file
 * store when asked. The messages name either the system keyring or the file path, depending on
 * which store is in use.
 */
#include "CliSecrets.h"

#include "CliCommand.h"

#include "account/AuthConfig.h"
#include "platform/SecretStoreChoice.h"

namespace CliSecrets {

QCoro::Task<bool> switchToInsecureStorage() {
    // The keys that AuthConfig treats as secret are handed over for the switch. On failure the
    // file's path is printed and false is returned.
    const bool switched = co_await SecretStoreChoice::switchToInsecureFile(AuthConfig::secretKeys());
    if (switched)
        co_return true;
    cliErr(QStringLiteral("Could not create %1.\n").arg(SecretStoreChoice::insecureFilePath()));
    co_return false;
}

QString keyringRefusal() {
    return QStringLiteral("No system keyring (Secret Service) accepted the secret, so it was not stored.\n"
                          "Either unlock a keyring for this session (for example gnome-keyring, unlocked through PAM "
                          "at login)\nand run the command again, or repeat it with --insecure-storage to keep the "
                          "secrets unencrypted in\n%1 (mode 0600, readable only by you).\n")
        .arg(SecretStoreChoice::insecureFilePath());
}

QString storageDescription() {
    if (SecretStoreChoice::usesInsecureFile())
        return QStringLiteral("%1 (unencrypted, readable only by you)").arg(SecretStoreChoice::insecureFilePath());
    return QStringLiteral("system keyring (Secret Service)");
}

QString storeRefusal(const QString& what) {
    if (SecretStoreChoice::usesInsecureFile())
        return QStringLiteral("Could not %1 in %2.\n").arg(what, SecretStoreChoice::insecureFilePath());
    return keyringRefusal();
}

} // namespace CliSecrets
