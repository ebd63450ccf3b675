#pragma once

#include <QString>
#include <QUrl>

// The authorization URL of the sign-in: Google's authorization endpoint with the client, the loopback redirect,
// the Drive per-file scope, the PKCE challenge, offline access, forced consent and the anti-forgery state.
class AuthorizationRequest {
public:
    static QString scope(); // https://www.googleapis.com/auth/drive.file

    // An invalid URL when none can be built.
    static QUrl authorizationUrl(const QString& clientId, const QString& redirectUri, const QString& codeChallenge,
                                 const QString& state);
};
