#pragma once

#include "drive/DriveResponse.h"
#include "drive/RetryPolicy.h"
#include "media/ScannedMediaItem.h"
#include "upload/SingleFileUploadOutcome.h"
#include "upload/TransferClock.h"
#include "upload/UploadProgressState.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class DriveService;
class ResumableSessionStore;
class SourceFileReader;

// Moves the bytes of one file into its resumable session: 16 MiB chunks read by seeking (one chunk in memory at a
// time), retries with growing waits, a progress snapshot after every chunk, and the content checked against the
// MD5 and size Drive reports when the file completes.
class ChunkTransfer {
public:
    static constexpr qint64 chunkSize = 16777216;
    static constexpr int maxAttempts = RetryPolicy::maxAttempts;

    // Where the server stands after one exchange with the session.
    struct ChunkAnswer {
        bool isComplete = false;
        qint64 nextOffset = 0;    // when incomplete: the first byte the server lacks
        DriveResponse completion; // when complete: the answer naming the file
    };

    // Called before every chunk. Returns true when the file is to stop here (pre-empted); throws to end the upload
    // (cancelled); may suspend while the run is paused.
    using BoundaryCheck = std::function<QCoro::Task<bool>()>;
    using ProgressSink = std::function<void(const UploadProgressState&)>;

    ChunkTransfer(DriveService& drive, ResumableSessionStore& sessions, TransferClock clock = TransferClock::system());

    // Speed counts only the bytes this run sent (not skipped files, not what a resumed session already held). A run
    // starts from nothing; the sample window starts again at each file and after a pause.
    void resetSpeedSampling();
    void restartSpeedSample();
    // The waits between tries; by default the clock's sleep.
    void setRetryPolicy(RetryPolicy policy) { m_retry = std::move(policy); }
    double currentSpeedBytesPerSec() const { return m_currentSpeedBytesPerSec; }

    QCoro::Task<SingleFileUploadOutcome> uploadSingleFile(ScannedMediaItem item, std::optional<QString> fingerprint,
                                                          QString parentFolderId, QString token, int fileIndex,
                                                          int totalFiles, qint64 baseUploadedBytes,
                                                          qint64 grandTotalBytes, BoundaryCheck atChunkBoundary,
                                                          ProgressSink publish);

    // Sends bytes rangeStart..rangeEnd (inclusive) of a file of totalSize bytes, retried by the policy (at most five
    // tries with waits of 2, 4, 8 and 16 seconds, longer when the server asks for it with Retry-After, capped).
    QCoro::Task<ChunkAnswer> uploadChunkWithRetry(QUrl sessionURI, QByteArray chunkData, qint64 rangeStart,
                                                  qint64 rangeEnd, qint64 totalSize);

private:
    using Exchange = std::function<QCoro::Task<DriveResponse>()>;

    QCoro::Task<ChunkAnswer> exchangeWithRetry(Exchange exchange, QUrl sessionURI, qint64 maxOffset, qint64 totalSize);
    QCoro::Task<std::optional<ChunkAnswer>> askServer(QUrl sessionURI, qint64 maxOffset, qint64 totalSize);
    void sampleSpeed();
    // Our MD5 of the whole file when Drive named one and it matches; throws verificationFailed on any difference.
    static QCoro::Task<QString> verifiedMd5(SourceFileReader& reader, qint64 size, QString driveMd5,
                                            std::optional<qint64> driveSize);
    // The same; a copy that differs is moved to Drive's trash (best effort) before verificationFailed is thrown.
    QCoro::Task<QString> verifiedOrTrashed(SourceFileReader& reader, qint64 size, QString driveMd5,
                                           std::optional<qint64> driveSize, QString fileId, QString token);

    DriveService& m_drive;
    ResumableSessionStore& m_sessions;
    TransferClock m_clock;
    RetryPolicy m_retry;
    qint64 m_sentBytes = 0; // by this run
    double m_lastSampleTime = 0;
    qint64 m_lastSampleBytes = 0;
    double m_currentSpeedBytesPerSec = 0;
};
