#pragma once

#include "drive/DriveFileInfo.h"
#include "media/ScannedMediaItem.h"
#include "upload/ProgressPublisher.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class DriveFileLookup;
struct UploadAccount;

// The "already in Drive?" decision for an item the ledger does not know: a non-trashed file carrying its fingerprint
// anywhere (another computer's upload, another folder setting, a lost ledger), else a file of its name and size in its
// folder; each counts only when Drive's MD5 (if it names one; always in the folder) equals ours. Queries that fail
// count as nothing found: unknown is not "absent", the item is then uploaded (a second copy at worst), never recorded
// on a guess.
class DriveReconciler {
public:
    // A copy in Drive that holds the item's content.
    struct Found {
        QString cloudFileId;
        QString cloudPath;
        std::optional<QString> md5Checksum; // ours, when it was compared
    };
    // Our MD5 is read in steps of this size, each followed by a "checking" snapshot and the run's pause and cancel.
    static constexpr qint64 md5StepBytes = 64 * 1024 * 1024;

    // What the run lends: `throwIfCancelled` ends a cancelled run; `pausePoint`, awaited between the steps of the MD5,
    // also holds while the run is paused.
    struct RunControl {
        std::function<void()> throwIfCancelled;
        std::function<QCoro::Task<void>()> pausePoint;
    };
    // `token` is the run's access token, renewed in place when Drive refuses it.
    DriveReconciler(DriveFileLookup& lookup, const UploadAccount& account, QString& token, ProgressPublisher& progress,
                    RunControl control);

    // A new run: the folder listings and looked-ahead answers of the last one are out of date.
    void reset() {
        m_listings.clear();
        m_ahead.clear();
    }

    // The copy of the item in Drive, or none. Each folder is listed once per run, together with the first
    // fingerprint query that needs it (one round trip instead of two on a long link).
    QCoro::Task<std::optional<Found>> find(ScannedMediaItem item, QString fingerprint, QString folderId,
                                           QString folderPath, RunPosition position);

    // Drive's side of find() for an item that comes next, asked while the current one uploads so that the link does
    // not wait for it between files; find() then takes the answer instead of asking again. Only the questions: the
    // content comparison stays with find(), at the item's turn. A failure leaves nothing behind (find() asks then).
    // True when Drive answered and holds nothing that could be the item (no file of its size carrying its fingerprint
    // or of its name in its folder): it is going to be sent.
    QCoro::Task<bool> lookAhead(ScannedMediaItem item, QString fingerprint, QString folderId);
    // The looked-ahead answer for the item no longer holds (a file of its content was sent since it was asked).
    void forgetAhead(const QString& itemId) { m_ahead.remove(itemId); }

private:
    struct Ahead {
        QString fingerprint;
        QString folderId;
        std::optional<QList<DriveFileInfo>> carriers;
    };
    // The files carrying the fingerprint (none when the query failed), with the folder listed on the way when this
    // run has not listed it yet. Throws what ends the run.
    QCoro::Task<std::optional<QList<DriveFileInfo>>> askDrive(QString fingerprint, QString folderId);

    // A folder's files by name, each name's files in the listing's order.
    using Listing = QHash<QString, QList<DriveFileInfo>>;

    // The MD5 of the whole file, read on the thread pool with "checking" snapshots; none when the file cannot be read
    // whole or its size or modification time changed while it was read.
    QCoro::Task<std::optional<QString>> localMd5(ScannedMediaItem item, RunPosition position);
    // A lookup with the run's token; a failure is none. A cancelled run still ends.
    template <typename T>
    QCoro::Task<std::optional<T>> lookupOrNothing(const std::function<QCoro::Task<T>(QString)>& request);

    DriveFileLookup& m_lookup;
    const UploadAccount& m_account;
    QString& m_token;
    ProgressPublisher& m_progress;
    RunControl m_control;
    QHash<QString, Listing> m_listings; // by folder id
    QHash<QString, Ahead> m_ahead;      // by item id
};
