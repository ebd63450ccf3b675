/*
 * Converts a remembered upload session to and from a JSON object. toJson always writes the five
 * required keys, adds "fingerprint" only when it is non-empty, and adds the completion keys only
 * for a completed record. fromJson checks the type of every key before it builds anything, so a
 * value with a wrong type gives nothing rather than a partly filled record.
 */
#include "drive/ResumableSessionRecord.h"

#include "common/ReferenceDate.h"

#include <cmath>

namespace {

// Accepts only a JSON number that is whole and within ±2^53; for example 1048576.0 gives 1048576,
// while 12.5 or the string "12" gives nothing.
std::optional<qint64> integerValue(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Integers beyond 2^53 are not exact in a double; file sizes never come near.
    if (std::trunc(number) != number || std::fabs(number) > 9007199254740992.0)
        return std::nullopt;
    return value.toInteger();
}

} // namespace

QJsonObject ResumableSessionRecord::toJson() const {
    QJsonObject object{
        {QStringLiteral("filePath"), filePath},
        {QStringLiteral("fileSize"), fileSize},
        {QStringLiteral("sessionURIString"), sessionURIString},
        {QStringLiteral("destinationFolderId"), destinationFolderId},
        {QStringLiteral("createdAt"), ReferenceDate::secondsSinceReference(createdAt)},
    };
    if (!fingerprint.isEmpty())
        object.insert(QStringLiteral("fingerprint"), fingerprint);
    if (isCompleted()) {
        object.insert(QStringLiteral("completedFileId"), completedFileId);
        // A checksum is written only together with completedFileId, so a record with a checksum
        // but no file id loses the checksum on a round trip.
        if (!completedMd5Checksum.isEmpty())
            object.insert(QStringLiteral("completedMd5Checksum"), completedMd5Checksum);
    }
    return object;
}

std::optional<ResumableSessionRecord> ResumableSessionRecord::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue filePath = object.value(QStringLiteral("filePath"));
    const auto fileSize = integerValue(object.value(QStringLiteral("fileSize")));
    const QJsonValue uri = object.value(QStringLiteral("sessionURIString"));
    const QJsonValue folder = object.value(QStringLiteral("destinationFolderId"));
    const QJsonValue createdAt = object.value(QStringLiteral("createdAt"));
    const QJsonValue fingerprint = object.value(QStringLiteral("fingerprint"));
    if (!filePath.isString() || !fileSize || !uri.isString() || !folder.isString() || !createdAt.isDouble())
        return std::nullopt;
    // An absent fingerprint is accepted, but a present non-string one rejects the record; for
    // example "fingerprint": null is neither undefined nor a string, so it fails.
    if (!fingerprint.isUndefined() && !fingerprint.isString())
        return std::nullopt;
    const QJsonValue completedFileId = object.value(QStringLiteral("completedFileId"));
    const QJsonValue completedMd5 = object.value(QStringLiteral("completedMd5Checksum"));
    if ((!completedFileId.isUndefined() && !completedFileId.isString()) ||
        (!completedMd5.isUndefined() && !completedMd5.isString()))
        return std::nullopt;

    ResumableSessionRecord record;
    record.filePath = filePath.toString();
    record.fileSize = *fileSize;
    record.sessionURIString = uri.toString();
    record.destinationFolderId = folder.toString();
    record.createdAt = ReferenceDate::fromSecondsSinceReference(createdAt.toDouble());
    // Absent optional keys are undefined values, and toString turns them into empty strings, so
    // such a record has no fingerprint and isCompleted() is false.
    record.fingerprint = fingerprint.toString();
    record.completedFileId = completedFileId.toString();
    record.completedMd5Checksum = completedMd5.toString();
    return record;
}
