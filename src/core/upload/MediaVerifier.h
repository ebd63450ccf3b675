#pragma once

#include "drive/DriveFileLookup.h"
#include "drive/RetryPolicy.h"
#include "media/ScannedMediaItem.h"
#include "upload/UploadAccount.h"
#include "upload/VolumeVerdict.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class Ledger;

// Decides, by content, whether each media item of a card is in Google Drive: verified when Drive holds a non-trashed
// file, found by the ledger's file id or else by our fingerprint property, with the item's size and an MD5 equal to
// the local file's. The local MD5 is computed on the thread pool; progress counts the bytes hashed. A file whose
// size or modification time changed while it was hashed is not verified; a card pulled during the check says so;
// a lookup that still fails after the retries makes the verdict an error, never "missing".
class MediaVerifier : public QObject {
    Q_OBJECT

public:
    MediaVerifier(Ledger* ledger, UploadAccount account, RetryPolicy retry = RetryPolicy(), QObject* parent = nullptr);

    // The items must all lie on the volume mounted at volumePath. With the volume's DCIM folder, the verdict also
    // lists the files there that no sync takes (VolumeVerdict::notCovered). Never throws.
    QCoro::Task<VolumeVerdict> verifyVolume(QString volumePath, QList<ScannedMediaItem> items, QString dcimPath = {});

Q_SIGNALS:
    // Bytes hashed so far of the bytes the current check hashes in all.
    void progress(qint64 hashedBytes, qint64 totalBytes);

private:
    enum class Found { verified, mismatched, missing };

    QCoro::Task<Found> lookUp(QString fingerprint, qint64 size, QString md5);
    // Runs a lookup with a valid token, refreshing it once when Drive refuses it.
    template <typename T> QCoro::Task<T> withToken(std::function<QCoro::Task<T>(QString token)> request);

    QPointer<Ledger> m_ledger;
    UploadAccount m_account;
    DriveFileLookup m_lookup;
    QString m_token;
};
