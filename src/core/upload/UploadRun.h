#pragma once

#include "media/ScannedMediaItem.h"
#include "upload/PreemptionReason.h"
#include "upload/ProgressPublisher.h"
#include "upload/SingleFileUploadOutcome.h"
#include "upload/UploadResult.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class UploadEngine;

// One run of the engine over its queue: the Drive folders, then each item's way from its fingerprint through the
// ledger, an earlier run's finished session, the upload lock and Drive to being sent, with the run's totals. Made by
// UploadEngine::uploadItems for the run's length; it works with the engine's collaborators and announces through the
// engine's state and signals.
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
    QCoro::Task<void> sendItem(ScannedMediaItem item, QString fingerprint, QString folderId, QString cloudPath);
    QCoro::Task<SingleFileUploadOutcome> uploadItem(ScannedMediaItem item, QString fingerprint, QString folderId,
                                                    std::optional<PreemptionReason>* consumed);
    void countUploaded(const ScannedMediaItem& item);
    void countSkipped(const ScannedMediaItem& item);
    void failItem(const ScannedMediaItem& item, const QString& reason);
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
};
