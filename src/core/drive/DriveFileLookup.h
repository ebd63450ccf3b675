#pragma once

#include "drive/DriveFileInfo.h"
#include "drive/DriveService.h"
#include "drive/RetryPolicy.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <optional>

// Finds out what Drive holds of a file: by our fingerprint app property, by folder listing (with MD5s), by id; and
// moves a bad copy to the trash. Every request is retried by the policy. An answer that still fails throws
// DriveRequestError (fileQueryFailed, fileNotTrashed), NetworkError when a request cannot be carried out and
// DriveUnauthorizedError on a 401: a failed query is never an empty result, so nothing takes it for "not in Drive".
class DriveFileLookup {
public:
    // The app property that carries the ledger fingerprint of an uploaded file.
    static const QString fingerprintProperty;

    explicit DriveFileLookup(DriveService service = DriveService());
    void setRetryPolicy(RetryPolicy policy) { m_retry = std::move(policy); }

    // Every non-trashed file (anywhere the app can see) whose fingerprint property is this one.
    QCoro::Task<QList<DriveFileInfo>> findByFingerprint(QString fingerprint, QString token);
    // Every non-trashed file directly in the folder, every page.
    QCoro::Task<QList<DriveFileInfo>> listFolder(QString folderId, QString token);
    // The file, trashed or not; nothing when Drive does not know the id (404).
    QCoro::Task<std::optional<DriveFileInfo>> getFile(QString fileId, QString token);
    // Moves the file to the trash; a file Drive no longer knows counts as gone.
    QCoro::Task<void> trashFile(QString fileId, QString token);
    // "Folder/Sub/name" from the file's parents up to the top of My Drive (which is left out). Folder names are
    // cached for the object's life.
    QCoro::Task<QString> pathOf(DriveFileInfo file, QString token);

    // The `q` that finds a fingerprint.
    static QString fingerprintQuery(const QString& fingerprint);

private:
    QCoro::Task<QList<DriveFileInfo>> search(QString q, QString token);

    DriveService m_service;
    RetryPolicy m_retry;
    struct Folder {
        QString name;
        QString parentId; // empty at the top
    };
    QHash<QString, Folder> m_folders;
};
