#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// One remembered upload session, keyed by the file's path in resumable_sessions.json.
struct ResumableSessionRecord {
    QString filePath;
    qint64 fileSize = 0;
    QString sessionURIString;
    QString destinationFolderId;
    QDateTime createdAt;
    // Content fingerprint of the file the session was opened for; empty in records written without one, which are
    // then never reused.
    QString fingerprint;
    // Set once Drive finished the upload and the copy was checked, until the ledger holds the file's record: the
    // trace from which a later run makes that record when this process died in between. Such a record is never
    // sent to again.
    QString completedFileId;
    QString completedMd5Checksum;

    bool isCompleted() const { return !completedFileId.isEmpty(); }

    // createdAt as seconds since 2001-01-01 UTC; "fingerprint" and the completion only when known.
    QJsonObject toJson() const;
    // Nothing when a required key is missing or has the wrong type.
    static std::optional<ResumableSessionRecord> fromJson(const QJsonValue& value);

    bool operator==(const ResumableSessionRecord&) const = default;
};
