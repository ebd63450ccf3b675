/*
 * Reads one entry of a Drive files answer into a DriveFileInfo. A non-empty string id is required;
 * any other field that is absent or of the wrong type keeps its default.
 */
#include "drive/DriveFileInfo.h"

#include <QJsonArray>
#include <QRegularExpression>

std::optional<DriveFileInfo> DriveFileInfo::fromJson(const QJsonObject& object) {
    const QJsonValue id = object.value(QStringLiteral("id"));
    if (!id.isString() || id.toString().isEmpty())
        return std::nullopt;
    DriveFileInfo info;
    info.id = id.toString();
    info.name = object.value(QStringLiteral("name")).toString();
    // Drive sends the size as a decimal string (int64 in JSON).
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    const QString size = object.value(QStringLiteral("size")).toString();
    // A missing size gives an empty string, which fails the pattern, so size stays -1. The
    // 18-digit limit keeps toLongLong from overflowing.
    if (digits.match(size).hasMatch())
        info.size = size.toLongLong();
    // Lower-cased so comparisons do not depend on the case Drive uses.
    info.md5Checksum = object.value(QStringLiteral("md5Checksum")).toString().toLower();
    info.trashed = object.value(QStringLiteral("trashed")).toBool();
    // A parent that is not a string becomes an empty entry.
    for (const QJsonValue& parent : object.value(QStringLiteral("parents")).toArray())
        info.parents.append(parent.toString());
    info.fingerprint =
        object.value(QStringLiteral("appProperties")).toObject().value(QStringLiteral("fingerprint")).toString();
    return info;
}
