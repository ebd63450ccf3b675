/*
 * Chooses between the keyring and secrets.json, with the file's existence as the only switch,
 * checked anew by each call of open. switchToInsecureFile copies the listed keys from the keyring
 * into a new file before removing them there. keyringAnswers tests the keyring with a write and a
 * remove.
 */
#include "platform/SecretStoreChoice.h"

#include "common/AppPaths.h"
#include "platform/FileSecretStore.h"
#include "platform/QtKeychainSecretStore.h"

#include <QFile>
#include <QJsonObject>

namespace SecretStoreChoice {

QString insecureFilePath() {
    return AppPaths::fileInApplicationFolder(QStringLiteral("secrets.json"));
}

bool usesInsecureFile() {
    return QFile::exists(insecureFilePath());
}

std::shared_ptr<SecretStore> open() {
    if (usesInsecureFile())
        return std::make_shared<FileSecretStore>(insecureFilePath());
    return std::make_shared<QtKeychainSecretStore>();
}

QCoro::Task<bool> switchToInsecureFile(QStringList keys) {
    FileSecretStore file(insecureFilePath());
    // An existing file is left untouched and counts as success.
    if (file.exists())
        co_return true;
    // Without a keyring every read fails at once and the file starts empty.
    QtKeychainSecretStore keyring;
    QJsonObject items;
    for (const QString& key : keys) {
        const std::optional<QString> value = co_await keyring.read(key);
        if (value)
            items.insert(key, *value);
    }
    // Keyring items are removed only after the file exists, so a failed write loses nothing.
    // Removal results are not checked.
    if (!file.create(items))
        co_return false;
    for (auto it = items.constBegin(); it != items.constEnd(); ++it)
        co_await keyring.remove(it.key());
    co_return true;
}

QCoro::Task<bool> keyringAnswers() {
    QtKeychainSecretStore keyring;
    const QString probe = QStringLiteral("keyring_probe");
    const bool stored = co_await keyring.write(probe, QStringLiteral("-"));
    // Only the write decides the answer; the result of removing the probe is ignored.
    if (!stored)
        co_return false;
    co_await keyring.remove(probe);
    co_return true;
}

} // namespace SecretStoreChoice
