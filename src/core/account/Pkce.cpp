/*
 * Makes the PKCE verifier and the state as random base64url tokens, and derives the S256 challenge
 * from a verifier.
 */
#include "account/Pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <array>

namespace {

QString randomToken() {
    // Eight 32-bit words are 32 bytes, which unpadded base64url turns into 43 characters.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return Pkce::base64Url(QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)));
}

} // namespace

QString Pkce::base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString Pkce::generateVerifier() {
    return randomToken();
}

QString Pkce::generateState() {
    return randomToken();
}

QString Pkce::generateCodeChallenge(const QString& verifier) {
    for (const QChar c : verifier) {
        // Only ASCII passes, so toLatin1 hashes exactly the verifier's characters.
        if (c.unicode() > 0x7f)
            return {};
    }
    return base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}
