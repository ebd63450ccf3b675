#pragma once

#include <QString>

// Interface texts that name a facility of the operating system.
namespace PlatformTexts {

// Where the secrets are kept, for the credentials section of the preferences.
QString credentialsSubheader(bool english);
// The button that stores the client credentials there.
QString saveToKeychain(bool english);
// The confirmation after that button.
QString credentialsSavedSuccess(bool english);
// Where the secrets live when the keyring keeps them.
QString secretsInKeyring(bool english);

} // namespace PlatformTexts
