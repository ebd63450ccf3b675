#pragma once

#include "platform/SecretStore.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <memory>

// Where the secrets of this user live: the system keyring by default, or the owner-only file in the application
// folder once the user explicitly chose to keep them unencrypted (a station without a keyring). The file's presence
// is the record of that choice, so the tray app and every tidemark-cli process sharing the folder use the same store.
namespace SecretStoreChoice {

// secrets.json in the application folder.
QString insecureFilePath();
bool usesInsecureFile();

// The store in force: the file when it exists, else the keyring.
std::shared_ptr<SecretStore> open();

// Makes the file the store: creates it (0600) with whatever the keyring holds under the given keys and then removes
// those items from the keyring, so no secret stays in two places. Nothing happens when the file exists already.
// False when the file could not be written.
QCoro::Task<bool> switchToInsecureFile(QStringList keys);

// Whether a keyring stores a secret now: writes and removes a probe item.
QCoro::Task<bool> keyringAnswers();

} // namespace SecretStoreChoice
