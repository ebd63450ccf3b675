#pragma once

#include "drive/DriveService.h"
#include "drive/RetryPolicy.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <optional>

// Turns the target-folder setting into a Drive folder ID, finds or creates named folders (the target and the
// per-day subfolders) and lists what a folder holds. Lives as long as its engine; the folder cache only grows.
class DriveFolderResolver {
public:
    static const QString defaultFolderName; // "DJI_Media"
    static const QString rootFolderId;      // Drive's alias of My Drive's root
    static const QString folderMimeType;    // "application/vnd.google-apps.folder"

    explicit DriveFolderResolver(DriveService service = DriveService());

    // A folder link ("…/folders/ID?…"), a bare ID (25 to 45 of [A-Za-z0-9_-]) or a folder name looked up (and
    // created when missing) without a parent; empty or blank means "DJI_Media". A link or ID is asked of Drive
    // first: a link Tidemark cannot reach throws DriveRequestError::folderNotReachable, an ID-shaped text that
    // names no folder is a folder name after all.
    QCoro::Task<QString> resolveTargetFolderId(QString setting, QString token);

    // Shared drives are not asked for (no supportsAllDrives): their folders answer as not found, so a link into
    // one is refused like any folder Tidemark cannot reach, and uploads go only into My Drive.
    enum class FolderCheck {
        reachable,
        notFound,   // unknown, trashed, in a shared drive, or not made by Tidemark (drive.file sees only that)
        notAFolder, // a file
    };
    // What Drive says of the folder ID; DriveRequestError (fileQueryFailed) or NetworkError when Drive does not say.
    QCoro::Task<FolderCheck> checkFolder(QString folderId, QString token);
    // The folder ID a link names ("…folders/ID…"), or nothing when the text is no link.
    static std::optional<QString> linkedFolderId(const QString& text);
    static bool isBareFolderId(const QString& text);
    // The check made when a target-folder setting is saved: what is wrong with a link or ID the text gives, or
    // nothing (a name, an ID-shaped name that Drive does not know, a reachable folder, or Drive could not be asked:
    // the run checks again).
    static QCoro::Task<std::optional<FolderCheck>> problemWithSetting(QString setting, QString token);
    // The ID of the folder of that name (inside parentId when given), created when none exists. Each request is
    // retried by the policy; a search or creation that still fails throws DriveRequestError (never a folder
    // elsewhere, never a second folder because a search failed), NetworkError when a request cannot be carried
    // out, DriveUnauthorizedError on a 401.
    QCoro::Task<QString> getOrCreateFolder(QString name, std::optional<QString> parentId, QString token);
    // Names and sizes of the files the folder directly holds, every page of the listing, each page retried by the
    // policy. Any failure left after that other than a 401 (which throws DriveUnauthorizedError) yields what was
    // gathered so far.
    QCoro::Task<QHash<QString, qint64>> fetchCloudExistingFiles(QString folderId, QString token);

    const QHash<QString, QString>& folderIdCache() const { return m_folderIdCache; }
    void setRetryPolicy(RetryPolicy policy) { m_retry = std::move(policy); }
    // Awaited before a folder is created (a run's check of Drive's free space comes first); it may throw to stop it.
    void setCreationGate(std::function<QCoro::Task<void>()> gate) { m_creationGate = std::move(gate); }

    // The MIME type announced for a file extension; case-insensitive, anything unknown is octet-stream.
    static QString mimeType(const QString& extension);
    // The per-day subfolder's name: the capture date in the local time zone, "yyyy-MM-dd".
    static QString dateFolderName(const QDateTime& creationDate);
    // A Drive query string literal: single quotes around, backslash and quote inside escaped.
    static QString queryLiteral(const QString& value);

private:
    // A creation; when it is tried again, first a search, since the try before may have made the folder.
    QCoro::Task<DriveResponse> createUnlessFound(QJsonObject metadata, QUrlQuery search, QString token, bool retry);
    // The first folder's ID of a search answer; empty when none matched; nothing when the answer is unreadable.
    static std::optional<QString> firstFolderId(const DriveResponse& found);

    DriveService m_service;
    RetryPolicy m_retry;
    QHash<QString, QString> m_folderIdCache;
    std::function<QCoro::Task<void>()> m_creationGate;
};
