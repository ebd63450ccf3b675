/*
 * Maps the account's optional string fields to their item keys and auth.json member names through
 * one table, and reads and writes auth.json. The item-key lookups all go through
 * stringFieldForItem. fromJson and toJson walk every row, including the one without an item key,
 * then handle the four non-string settings by hand. toJson drops secret fields unless asked to
 * keep them, while fromJson reads them whenever present.
 */
#include "account/AuthConfig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>

namespace {

// One row per optional string member: its item key (nullptr when it has none), its auth.json name,
// a pointer to the member, and whether it belongs to the secret store.
struct StringField {
    const char* itemKey;
    const char* jsonKey;
    std::optional<QString> AuthConfig::*member;
    bool secret;
};

// The targetFolder row has no item key, so field, isSecretKey and fileKey never reach it, but
// fromJson and toJson still read and write it.
constexpr StringField stringFields[] = {
    {"client_id", "clientId", &AuthConfig::clientId, false},
    {"client_secret", "clientSecret", &AuthConfig::clientSecret, true},
    {"access_token", "accessToken", &AuthConfig::accessToken, true},
    {"refresh_token", "refreshToken", &AuthConfig::refreshToken, true},
    {"token_expiry", "tokenExpiry", &AuthConfig::tokenExpiry, false},
    {"user_email", "userEmail", &AuthConfig::userEmail, false},
    {"sign_in_expired", "signInExpired", &AuthConfig::signInExpired, false},
    {"account_id", "accountId", &AuthConfig::accountId, false},
    {nullptr, "targetFolder", &AuthConfig::targetFolder, false},
};

// A linear search by item key. Rows with a null item key are skipped, so "targetFolder" gives
// nullptr like any unknown key.
const StringField* stringFieldForItem(const QString& key) {
    for (const auto& f : stringFields) {
        if (f.itemKey && key == QLatin1String(f.itemKey))
            return &f;
    }
    return nullptr;
}

} // namespace

std::optional<QString>* AuthConfig::field(const QString& key) {
    const StringField* f = stringFieldForItem(key);
    // Applying the member pointer to this yields the address of the live member, so assigning
    // through the result changes this config.
    return f ? &(this->*(f->member)) : nullptr;
}

const std::optional<QString>* AuthConfig::field(const QString& key) const {
    const StringField* f = stringFieldForItem(key);
    return f ? &(this->*(f->member)) : nullptr;
}

bool AuthConfig::isSecretKey(const QString& key) {
    const StringField* f = stringFieldForItem(key);
    return f && f->secret;
}

const QStringList& AuthConfig::secretKeys() {
    static const QStringList keys{QStringLiteral("client_secret"), QStringLiteral("access_token"),
                                  QStringLiteral("refresh_token")};
    return keys;
}

QString AuthConfig::fileKey(const QString& itemKey) {
    const StringField* f = stringFieldForItem(itemKey);
    return f ? QLatin1String(f->jsonKey) : QString();
}

const QStringList& AuthConfig::settingsFileKeys() {
    // targetFolder comes from the string table; the other four are the non-string settings handled
    // by hand in fromJson and toJson.
    static const QStringList keys{QStringLiteral("targetFolder"), QStringLiteral("createDateSubfolder"),
                                  QStringLiteral("minVideoSizeMB"), QStringLiteral("uploadSpeedLimitMBps"),
                                  QStringLiteral("outageWaitMinutes")};
    return keys;
}

std::optional<AuthConfig> AuthConfig::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Invalid JSON, or a top-level array or scalar, gives nullopt; an empty object gives a config
    // with every field absent.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    AuthConfig config;
    for (const auto& f : stringFields) {
        const QJsonValue value = object.value(QLatin1String(f.jsonKey));
        if (value.isUndefined() || value.isNull())
            continue;
        // A number or bool under a string key is skipped like null, leaving that field absent.
        if (value.isString())
            config.*(f.member) = value.toString();
    }

    const QJsonValue flag = object.value(QLatin1String("createDateSubfolder"));
    if (flag.isBool())
        config.createDateSubfolder = flag.toBool();

    const QJsonValue size = object.value(QLatin1String("minVideoSizeMB"));
    if (size.isDouble()) {
        // A fraction is the wrong type, not something to round; a negative threshold or one whose bytes do not fit
        // 64 bits is no threshold.
        const double number = size.toDouble();
        // For example, 1.5 fails the trunc test and -3 fails the sign test. The bound is exclusive
        // because 2^43 MB times 2^20 bytes is 2^63, one past qint64's maximum.
        if (std::trunc(number) == number && number >= 0 && number < double(maxMinVideoSizeMB))
            config.minVideoSizeMB = size.toInteger();
    }

    const QJsonValue limit = object.value(QLatin1String("uploadSpeedLimitMBps"));
    if (limit.isDouble())
        config.uploadSpeedLimitMBps = limit.toDouble();

    const QJsonValue outage = object.value(QLatin1String("outageWaitMinutes"));
    if (outage.isDouble())
        config.outageWaitMinutes = outage.toDouble();
    return config;
}

QByteArray AuthConfig::toJson(const QSet<QString>& keepSecrets) const {
    QJsonObject object;
    for (const auto& f : stringFields) {
        const std::optional<QString>& value = this->*(f.member);
        if (!value)
            continue;
        // Secrets are matched by item key: keepSecrets {"refresh_token"} writes refreshToken but
        // leaves out clientSecret and accessToken.
        if (f.secret && !keepSecrets.contains(QLatin1String(f.itemKey)))
            continue;
        object.insert(QLatin1String(f.jsonKey), *value);
    }
    if (createDateSubfolder)
        object.insert(QLatin1String("createDateSubfolder"), *createDateSubfolder);
    if (minVideoSizeMB)
        object.insert(QLatin1String("minVideoSizeMB"), *minVideoSizeMB);
    if (uploadSpeedLimitMBps)
        object.insert(QLatin1String("uploadSpeedLimitMBps"), *uploadSpeedLimitMBps);
    if (outageWaitMinutes)
        object.insert(QLatin1String("outageWaitMinutes"), *outageWaitMinutes);
    // A config with nothing set encodes as {}.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}
