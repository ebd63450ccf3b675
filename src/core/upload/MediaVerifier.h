#pragma once

#include "drive/DriveFileLookup.h"
#include "drive/RetryPolicy.h"
#include "media/ScannedMediaItem.h"
#include "upload/ContentCheck.h"
#include "upload/UploadAccount.h"
#include "upload/VolumeVerdict.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Ledger;

// Decides, by content, whether each media item of a card is in Google Drive: in Drive when Drive holds a non-trashed
// file, found by the ledger's file id or else by our fingerprint property, with the item's size and an MD5 equal to
// the local file's. The one check behind verify and behind every deletion of footage.
//
// The local MD5 is computed on the thread pool, and only when Drive shows a copy of the right size; progress counts
// the bytes hashed (and those of files that needed no hashing). A file whose size or modification time changed while
// it was read is not confirmed; a card pulled during the check says so. A lookup that still fails after the retries
// leaves that file unconfirmed, never "not in Drive"; after two such files in a row, or when the account has no valid
// sign-in, the rest are not asked about. A ledger record whose copy is found gone or different is marked so.
class MediaVerifier : public QObject {
    Q_OBJECT

public:
    using Progress = std::function<void(qint64 hashedBytes, qint64 totalBytes)>;

    MediaVerifier(Ledger* ledger, UploadAccount account, RetryPolicy retry = RetryPolicy(), QObject* parent = nullptr);

    // One result per item, in order. Junk and corrupt items are checked like any other. Never throws.
    QCoro::Task<QList<ContentCheck>> checkItems(QList<ScannedMediaItem> items, Progress progress = {});

    // The items must all lie on the volume mounted at volumePath. With the volume's DCIM folder, the verdict also
    // lists the files there that no sync takes (VolumeVerdict::notCovered). Never throws.
    QCoro::Task<VolumeVerdict> verifyVolume(QString volumePath, QList<ScannedMediaItem> items, QString dcimPath = {});

    // The folder that holds a media file's DCIM: the card it lies on.
    static QString cardRootOf(const QString& filePath);

Q_SIGNALS:
    // Bytes hashed so far of the bytes the current verifyVolume() hashes in all.
    void progress(qint64 hashedBytes, qint64 totalBytes);

private:
    struct Local;
    QCoro::Task<ContentCheck::Result> lookUp(QString path, ContentCheck* check, std::shared_ptr<Local> local);
    // Runs a lookup with a valid token, refreshing it once when Drive refuses it.
    template <typename T> QCoro::Task<T> withToken(std::function<QCoro::Task<T>(QString token)> request);

    QPointer<Ledger> m_ledger;
    UploadAccount m_account;
    DriveFileLookup m_lookup;
    QString m_token;
};
