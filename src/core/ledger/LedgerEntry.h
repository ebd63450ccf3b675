#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

// One file that reached the cloud. Stored in ledger.json under its fingerprint.
struct LedgerEntry {
    QString fingerprint;    // 64 lower-case hex digits
    QString sourceFileName; // the file's name on the card
    qint64 fileSize = 0;
    QString cloudFileId; // Drive file ID, or "cloud_reconciled" when the file was found already in the folder
    QString cloudPath;   // where the upload run meant the file to go
    QDateTime uploadedAt;
    std::optional<QString> md5Checksum; // Drive's verified MD5, when the transfer delivered one
    // The source file's modification time when recorded: tells a reused name and size (a camera's counter starts
    // again after a format) from the file that was uploaded. None in records of older versions.
    std::optional<QDateTime> sourceModifiedAt;
    // The Google account the upload was made with (about.get's user.permissionId); none in older records.
    std::optional<QString> accountId;
    // When a content check found the copy gone from Drive or different: the record then no longer counts as uploaded.
    std::optional<QDateTime> cloudCopyMissingAt;

    // The last time the record changed: the later of its upload and its mark. Of two versions the later one wins.
    QDateTime changedAt() const;

    bool operator==(const LedgerEntry& other) const = default;

    // None when a required key is missing or any key holds the wrong type.
    static std::optional<LedgerEntry> fromJson(const QJsonObject& object);
};
