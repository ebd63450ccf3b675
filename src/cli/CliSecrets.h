#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The choice of the secret store on the command line: the system keyring by default, the owner-only file with
// --insecure-storage, and the refusal that names both ways out when no keyring answers.
namespace CliSecrets {

inline const QString insecureStorageFlag = QStringLiteral("--insecure-storage");

// Switches this user's secrets to the file (keeping what the keyring holds); runs before the account store opens.
// False, with a message on stderr, when the file cannot be written.
QCoro::Task<bool> switchToInsecureStorage();

// Printed when the keyring refused a secret: unlock a keyring, or --insecure-storage.
QString keyringRefusal();

// Where the secrets live, for 'config show'.
QString storageDescription();

// A store that refused a change: the refusal above for the keyring, the file's name otherwise.
QString storeRefusal(const QString& what);

} // namespace CliSecrets
