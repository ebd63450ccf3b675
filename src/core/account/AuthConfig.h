#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

// What the account store remembers. Every field is absent until set. The three secrets live in the secret store;
// the rest in auth.json.
struct AuthConfig {
    std::optional<QString> clientId;
    std::optional<QString> clientSecret;
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> tokenExpiry; // seconds since 1970 as decimal text, see TokenExpiry
    std::optional<QString> userEmail;
    // When Google refused the stored refresh token (seconds since 1970, as tokenExpiry): the account needs a new
    // sign-in. Gone after a sign-in or sign-out.
    std::optional<QString> signInExpired;
    std::optional<QString> accountId; // about.get's user.permissionId of the signed-in account
    std::optional<QString> targetFolder;
    std::optional<bool> createDateSubfolder;
    std::optional<qint64> minVideoSizeMB;
    std::optional<double> uploadSpeedLimitMBps; // megabytes (10^6 bytes) per second; 0 = unlimited
    std::optional<double> outageWaitMinutes;    // how long a run waits out a Drive outage before it gives up

    // The item keys ("client_id", "client_secret", ...) and the field each one names; nullptr for any other key.
    std::optional<QString>* field(const QString& key);
    const std::optional<QString>* field(const QString& key) const;
    static bool isSecretKey(const QString& key);
    static const QStringList& secretKeys(); // client_secret, access_token, refresh_token
    // The member name in auth.json of an item key ("token_expiry" -> "tokenExpiry"); empty for an unknown key.
    static QString fileKey(const QString& itemKey);
    // The member names of the settings in auth.json.
    static const QStringList& settingsFileKeys();

    // Decodes auth.json. nullopt when the bytes are not a JSON object. A known key with the wrong type or a value
    // out of range (a threshold below 0) counts as absent, so one bad value costs only its own setting; null counts
    // as absent and unknown keys are ignored. The secrets are read too (older files carried them).
    static std::optional<AuthConfig> fromJson(const QByteArray& json);
    // Thresholds from here on would overflow as bytes (× 2^20).
    static constexpr qint64 maxMinVideoSizeMB = qint64(1) << 43;
    // Compact JSON without absent fields and without secrets, except the secret keys named in keepSecrets.
    QByteArray toJson(const QSet<QString>& keepSecrets = {}) const;

    bool operator==(const AuthConfig&) const = default;
};
