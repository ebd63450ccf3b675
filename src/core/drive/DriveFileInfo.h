#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// What the program reads of one Drive file: enough to tell whether it holds a given file's content.
struct DriveFileInfo {
    QString id;
    QString name;
    qint64 size = -1;    // -1 when Drive names none (folders, Google documents)
    QString md5Checksum; // lower-case hex; empty when Drive names none
    bool trashed = false;
    QStringList parents;
    QString fingerprint; // our "fingerprint" app property; empty when the file has none

    // The fields every request asks for, in Drive's partial-response syntax.
    static constexpr const char* fields = "id,name,size,md5Checksum,trashed,parents,appProperties";

    // Nothing when the object has no string "id".
    static std::optional<DriveFileInfo> fromJson(const QJsonObject& object);

    bool operator==(const DriveFileInfo&) const = default;
};
