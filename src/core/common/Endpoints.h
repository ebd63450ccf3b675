#pragma once

#include <QUrl>

// Google's endpoints. TIDEMARK_GOOGLE_BASE_URL (development and tests only) replaces scheme, host and port of all
// of them, paths unchanged. Read once, at first use.
namespace Endpoints {

QUrl authorizationUrl(); // /o/oauth2/v2/auth
QUrl tokenUrl();         // /token
QUrl driveFilesUrl();    // /drive/v3/files
QUrl driveAboutUrl();    // /drive/v3/about
QUrl uploadFilesUrl();   // /upload/drive/v3/files

// Tests point the endpoints somewhere else after start-up; an empty URL restores the environment's choice.
void overrideBaseUrlForTesting(const QUrl& base);

} // namespace Endpoints
