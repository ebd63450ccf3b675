/*
 * Turns one JSON object from the ledger file into a LedgerEntry, rejecting the whole record when a
 * required key is missing or any key has the wrong type, and picks the time that decides which of
 * two versions of a record wins. Times are stored as seconds counted by ReferenceDate.
 */
#include "ledger/LedgerEntry.h"

#include "common/ReferenceDate.h"

#include <QJsonValue>
#include <cmath>

namespace {

// Absent keys and non-string values both give none, so callers cannot tell a missing key from a
// wrong type.
std::optional<QString> stringValue(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A JSON integer; a fraction or a value outside 64 bits is the wrong type.
std::optional<qint64> integerValue(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // A value with a fraction, or one too large in magnitude to fit in qint64, is rejected here
    // before toInteger() could return a wrong value.
    if (number != std::trunc(number) || std::abs(number) >= 9223372036854775808.0)
        return std::nullopt;
    return value.toInteger();
}

} // namespace

QDateTime LedgerEntry::changedAt() const {
    // A mark that is not later than the upload is ignored: a record marked at 10:00 but uploaded
    // again at 10:05 changed at 10:05.
    return cloudCopyMissingAt && *cloudCopyMissingAt > uploadedAt ? *cloudCopyMissingAt : uploadedAt;
}

std::optional<LedgerEntry> LedgerEntry::fromJson(const QJsonObject& object) {
    LedgerEntry entry;
    const auto fingerprint = stringValue(object, QLatin1StringView("fingerprint"));
    const auto sourceFileName = stringValue(object, QLatin1StringView("sourceFileName"));
    const auto fileSize = integerValue(object, QLatin1StringView("fileSize"));
    const auto cloudFileId = stringValue(object, QLatin1StringView("cloudFileId"));
    const auto cloudPath = stringValue(object, QLatin1StringView("cloudPath"));
    const QJsonValue uploadedAt = object.value(QLatin1StringView("uploadedAt"));
    // These five keys and uploadedAt are required; the remaining four may be absent or null.
    if (!fingerprint || !sourceFileName || !fileSize || !cloudFileId || !cloudPath || !uploadedAt.isDouble())
        return std::nullopt;

    const QJsonValue md5 = object.value(QLatin1StringView("md5Checksum"));
    // A present optional key of any other type rejects the whole record rather than dropping just
    // that field.
    if (md5.isString())
        entry.md5Checksum = md5.toString();
    else if (!md5.isUndefined() && !md5.isNull())
        return std::nullopt;

    const QJsonValue modifiedAt = object.value(QLatin1StringView("sourceModifiedAt"));
    if (modifiedAt.isDouble())
        entry.sourceModifiedAt = ReferenceDate::fromSecondsSinceReference(modifiedAt.toDouble());
    else if (!modifiedAt.isUndefined() && !modifiedAt.isNull())
        return std::nullopt;

    const QJsonValue account = object.value(QLatin1StringView("accountId"));
    if (account.isString())
        entry.accountId = account.toString();
    else if (!account.isUndefined() && !account.isNull())
        return std::nullopt;

    const QJsonValue missingAt = object.value(QLatin1StringView("cloudCopyMissingAt"));
    if (missingAt.isDouble())
        entry.cloudCopyMissingAt = ReferenceDate::fromSecondsSinceReference(missingAt.toDouble());
    else if (!missingAt.isUndefined() && !missingAt.isNull())
        return std::nullopt;

    entry.fingerprint = *fingerprint;
    entry.sourceFileName = *sourceFileName;
    entry.fileSize = *fileSize;
    entry.cloudFileId = *cloudFileId;
    entry.cloudPath = *cloudPath;
    // uploadedAt may carry a fraction of a second, unlike fileSize.
    entry.uploadedAt = ReferenceDate::fromSecondsSinceReference(uploadedAt.toDouble());
    return entry;
}
