#pragma once

#include "media/ScannedMediaItem.h"
#include "upload/PreemptionReason.h"
#include "upload/ProgressPublisher.h"
#include "upload/SingleFileUploadOutcome.h"
#include "upload/UploadResult.h"
#include "upload/WakeSignal.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class UploadEngine;

// One run of the engine over its queue: the Drive folders, then each item's way from its fingerprint through the
// ledger, an earlier run's finished session, the upload lock and Drive to being sent, with the run's totals. Made by
// UploadEngine::uploadItems for the run's length; it works with the engine's collaborators and announces through the
// engine's state and signals.
//
// On a long link a file's final answer from Drive takes a round trip: the next file gets ready and starts while the
// last bytes of the one before go; the answer, content check and record of the one before follow alongside. Records
// stay in the queue's order, and a file of the same content as one still finishing waits for it.
class UploadRun {
public:
    UploadRun(UploadEngine& engine, int totalFiles, qint64 grandTotal);

    QCoro::Task<UploadResult> run();

private:
    QCoro::Task<void> runItem(ScannedMediaItem item);
    // Drive's answers for the item after the current one, asked while the current one's bytes go (one at a time).
    void lookAheadFromCurrent();
    QCoro::Task<void> lookAhead(ScannedMediaItem item);
    // Waits for a look-ahead still on its way: its answers are whole before the next item's turn, and nothing of it
    // outlives the run.
    QCoro::Task<void> settleLookAhead();
    // The item's Drive folder (its date folder when the setting asks for one) and that folder's path.
    QCoro::Task<std::pair<QString, QString>> folderOf(ScannedMediaItem item);
    // One file being sent: its bytes, then Drive's answer, the content check and the record.
    struct Sending {
        QString itemId;
        bool lastBytesGoing = false; // the rest arrives within the time the next file needs to get ready
        bool detached = false;       // the run has gone on to the next file; its bytes count as processed already
        bool ended = false;
        std::exception_ptr failure; // what ends the run, once the run takes it
        std::optional<QCoro::Task<void>> task;
    };
    // Sends the item; returns once it is done, or once its last bytes are about to reach Drive (it then finishes
    // alongside, and the next file's first bytes follow its last ones).
    QCoro::Task<void> sendItem(ScannedMediaItem item, QString fingerprint, QString folderId, QString cloudPath);
    // Waits until the file before this one has ended.
    QCoro::Task<void> afterFinishing(const Sending* sending);
    QCoro::Task<void> sendAndRecord(ScannedMediaItem item, QString fingerprint, QString folderId, QString cloudPath,
                                    Sending* sending);
    QCoro::Task<SingleFileUploadOutcome> uploadItem(ScannedMediaItem item, QString fingerprint, QString folderId,
                                                    std::optional<PreemptionReason>* consumed, Sending* sending);
    QCoro::Task<bool> atBoundary(QString itemId, std::optional<PreemptionReason>* consumed, Sending* sending);
    // Waits for the file still finishing, if any; rethrows what ended it (then it names the run's failed item).
    QCoro::Task<void> settleFinishing();
    // Drive's free space, asked alongside the first lookups of the run; what creates anything in Drive (a folder, an
    // upload session) waits for its answer, and a selection that cannot fit stops there.
    QCoro::Task<void> checkSpace();
    QCoro::Task<void> spaceChecked();
    void countUploaded(const ScannedMediaItem& item, bool bytesCounted = false);
    void countSkipped(const ScannedMediaItem& item);
    void failItem(const ScannedMediaItem& item, const QString& reason, bool bytesCounted = false);
    void record(const ScannedMediaItem& item, const QString& fingerprint, const QString& cloudFileId,
                const QString& cloudPath, const std::optional<QString>& md5Checksum);

    UploadEngine& m_engine;
    RunPosition m_at;
    UploadResult m_result;
    QString m_targetText; // the setting, as the items' Drive paths start
    QString m_rootFolderId;
    bool m_useDateFolders = true;
    QString m_accountId; // for the ledger's records; empty when unknown
    std::optional<QCoro::Task<void>> m_lookAhead;
    std::unique_ptr<Sending> m_finishing; // a file whose answer is awaited while the next one goes
    QSet<QString> m_sentFingerprints;     // of the files this run has begun to send
    QHash<QString, qint64> m_heldBytes;   // of files set aside part-way, counted as processed meanwhile
    std::optional<QCoro::Task<void>> m_spaceCheck;
    bool m_spaceCheckEnded = false;
    std::exception_ptr m_spaceFailure;
    WakeSignal m_changed; // a file's bytes are out, a file or the space check ended
};
