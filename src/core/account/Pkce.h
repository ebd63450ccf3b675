#pragma once

#include <QString>

// PKCE (S256) values and the sign-in's anti-forgery state.
class Pkce {
public:
    // 32 bytes from the system's cryptographically secure generator, unpadded base64url: 43 characters.
    static QString generateVerifier();
    // Unpadded base64url SHA-256 of the verifier's ASCII bytes; empty for a verifier that is not ASCII.
    static QString generateCodeChallenge(const QString& verifier);
    // 32 random bytes, unpadded base64url; sent as `state` and compared on the callback.
    static QString generateState();

    static QString base64Url(const QByteArray& bytes);
};
