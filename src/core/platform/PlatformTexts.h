#pragma once

#include <QtGlobal>

// Interface texts that name a facility of the operating system: English source texts of the "Preferences" context,
// for LocalizationManager to translate.
namespace PlatformTexts {

// Where the secrets are kept, for the credentials section of the preferences.
const char* credentialsSubheader();
// The button that stores the client credentials there.
const char* saveToKeychain();
// The confirmation after that button.
const char* credentialsSavedSuccess();
// Where the secrets live when the keyring keeps them.
const char* secretsInKeyring();

} // namespace PlatformTexts
