#pragma once

#include <QString>

// Interface texts that name a facility of the operating system.
namespace PlatformTexts {

// Where the secrets are kept, for the credentials section of the preferences.
QString credentialsSubheader(bool english);

} // namespace PlatformTexts
