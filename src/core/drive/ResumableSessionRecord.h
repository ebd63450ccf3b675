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

    // createdAt as seconds since 2001-01-01 UTC; "fingerprint" only when known.
    QJsonObject toJson() const;
    // Nothing when a required key is missing or has the wrong type.
    static std::optional<ResumableSessionRecord> fromJson(const QJsonValue& value);

    bool operator==(const ResumableSessionRecord&) const = default;
};
