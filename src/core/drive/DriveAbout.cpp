/*
 * Turns Drive's about.get answer into a DriveAbout. fetch sends one request through the retry
 * policy and keeps the body only on a 200. fromJson requires user.permissionId and reads the quota
 * through byteCount, where a missing limit stays empty and a missing usage becomes 0.
 */
#include "drive/DriveAbout.h"

#include "drive/DriveRequestError.h"

#include <QJsonValue>
#include <QRegularExpression>

namespace {

// Drive sends int64 values as decimal strings; a number is taken as well.
std::optional<qint64> byteCount(const QJsonValue& value) {
    // A JSON number is truncated toward zero; a negative one falls through to the string test,
    // which rejects it as well.
    if (value.isDouble() && value.toDouble() >= 0)
        return qint64(value.toDouble());
    // At most 18 digits always fits a qint64, so toLongLong cannot overflow; "-5", an empty string
    // or 19 digits give nothing.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    if (value.isString() && digits.match(value.toString()).hasMatch())
        return value.toString().toLongLong();
    return std::nullopt;
}

} // namespace

std::optional<DriveAbout> DriveAbout::fromJson(const QJsonObject& object) {
    const QJsonObject user = object.value(QStringLiteral("user")).toObject();
    const QString permissionId = user.value(QStringLiteral("permissionId")).toString();
    if (permissionId.isEmpty())
        return std::nullopt;
    DriveAbout about;
    about.permissionId = permissionId;
    about.emailAddress = user.value(QStringLiteral("emailAddress")).toString();
    about.displayName = user.value(QStringLiteral("displayName")).toString();
    const QJsonObject quota = object.value(QStringLiteral("storageQuota")).toObject();
    about.storageLimit = byteCount(quota.value(QStringLiteral("limit")));
    about.storageUsage = byteCount(quota.value(QStringLiteral("usage"))).value_or(0);
    return about;
}

QCoro::Task<DriveAbout> DriveAbout::fetch(QString token, DriveService service, RetryPolicy retry) {
    // The token and service are captured by value, so every retry the policy makes rebuilds the
    // same request.
    const RetryPolicy::Request request = [service, token]() {
        return service.getAbout(QString::fromLatin1(fields), token);
    };
    const DriveResponse response = co_await retry.send(request);
    // A non-200 status and an unreadable body reach the same throw as a body without a
    // permissionId.
    const auto object = response.statusCode == 200 ? response.jsonObject() : std::nullopt;
    const auto about = object ? fromJson(*object) : std::nullopt;
    if (!about)
        throw DriveRequestError(DriveRequestError::Kind::aboutQueryFailed, response.statusCode, response.bodyText());
    co_return *about;
}
