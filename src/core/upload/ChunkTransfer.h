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

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

class DriveService;
class ResumableSessionStore;
class SourceFileReader;

// Moves the bytes of one file into its resumable session: requests streamed from the file (memory bounded by the
// stream's ring however large the request), sized by the measured throughput so that round trips cost little,
// retries with growing waits, progress snapshots while bytes flow, pause/cancel/pre-emption taking effect mid-request,
// and the content checked against the MD5 and size Drive reports when the file completes.
class ChunkTransfer {
public:
    // The first request before the link was measured; later ones (in later runs too) follow the measured throughput.
    static constexpr qint64 chunkSize = 16777216;
    // Drive takes every request but the last in multiples of this.
    static constexpr qint64 granularity = 262144;
    // Each request aims at this much sending time, so its round trip is a small share.
    static constexpr double targetRequestSeconds = 8;
    static constexpr int defaultProgressIntervalMs = 100;
    static constexpr int maxAttempts = RetryPolicy::maxAttempts;

    // Where the server stands after one exchange with the session.
    struct ChunkAnswer {
        bool isComplete = false;
        qint64 nextOffset = 0;    // when incomplete: the first byte the server lacks
        DriveResponse completion; // when complete: the answer naming the file
        bool interrupted = false; // the request was stopped by a pause, cancel or pre-emption
    };

    // Called before every chunk. Returns true when the file is to stop here (pre-empted); throws to end the upload
    // (cancelled); may suspend while the run is paused.
    using BoundaryCheck = std::function<QCoro::Task<bool>()>;
    using ProgressSink = std::function<void(const UploadProgressState&)>;
    // Told every few milliseconds while the file's final request goes: how many of its bytes the server has yet to
    // receive (0, told once: all arrived, only the server's answer is still to come) and the rate they arrive at
    // (bytes per second; 0 until measured).
    using FinalBytes = std::function<void(qint64 remaining, double bytesPerSecond)>;
    // Asked while a request is in flight: true stops it at once (the next boundary check then decides what follows).
    using InterruptQuery = std::function<bool(const QString& itemId)>;

    ChunkTransfer(DriveService& drive, ResumableSessionStore& sessions, TransferClock clock = TransferClock::system());

    // Speed counts only the bytes this run sent (not skipped files, not what a resumed session already held). A run
    // starts from nothing; the sample window starts again at each file and after a pause. The request size learned
    // from the link outlives the run.
    void resetSpeedSampling();
    void restartSpeedSample();
    // The waits between tries; by default the clock's sleep.
    void setRetryPolicy(RetryPolicy policy) { m_retry = std::move(policy); }
    double currentSpeedBytesPerSec() const { return m_currentSpeedBytesPerSec; }
    void setInterruptQuery(InterruptQuery query) { m_interruptRequested = std::move(query); }
    // Bytes per second, 0 = no limit; asked while requests run: a change ends the request in flight and the rest
    // goes in a new one at the new rate.
    void setSpeedLimitQuery(std::function<qint64()> query) { m_speedLimit = std::move(query); }
    // The size of a run's first request and the most any request carries (rounded to the granularity).
    void setRequestSizes(qint64 first, qint64 most);
    // How often the bytes in flight are sampled and published.
    void setProgressIntervalMs(int ms) { m_progressIntervalMs = ms; }

    QCoro::Task<SingleFileUploadOutcome> uploadSingleFile(ScannedMediaItem item, std::optional<QString> fingerprint,
                                                          QString parentFolderId, QString token, int fileIndex,
                                                          int totalFiles, qint64 baseUploadedBytes,
                                                          qint64 grandTotalBytes, BoundaryCheck atChunkBoundary,
                                                          ProgressSink publish, FinalBytes finalBytes = {});

    // Streams bytes rangeStart..rangeEnd (inclusive) of a file of totalSize bytes from the reader, retried by the
    // policy (at most five tries with waits of 2, 4, 8 and 16 seconds, longer when the server asks for it with
    // Retry-After, capped). After a broken request the server is asked what it holds, and the answer returned.
    // `onSent` gets the file offset reached while bytes flow; `interrupt` is asked at the same times. When the
    // request ends the file, `finalBytes` is told what the server has yet to receive.
    QCoro::Task<ChunkAnswer> uploadChunkWithRetry(QUrl sessionURI, SourceFileReader& reader, qint64 rangeStart,
                                                  qint64 rangeEnd, qint64 totalSize,
                                                  std::function<void(qint64)> onSent = {},
                                                  std::function<bool()> interrupt = {}, FinalBytes finalBytes = {});

private:
    using Exchange = std::function<QCoro::Task<DriveResponse>()>;

    QCoro::Task<ChunkAnswer> exchangeWithRetry(Exchange exchange, QUrl sessionURI, qint64 maxOffset, qint64 totalSize,
                                               const bool* interrupted = nullptr, qint64 rangeStart = 0);
    qint64 requestLength(qint64 remaining) const;
    void learnThroughput(qint64 bytes, double seconds);
    QCoro::Task<std::optional<ChunkAnswer>> askServer(QUrl sessionURI, qint64 maxOffset, qint64 totalSize);
    void sampleSpeed();
    // Our MD5 of the whole file when Drive named one and it matches; throws verificationFailed on any difference.
    static QCoro::Task<QString> verifiedMd5(SourceFileReader& reader, qint64 size, QString driveMd5,
                                            std::optional<qint64> driveSize);
    // verifiedOrTrashed(), then the session's record is marked completed with the copy's id (removed when Drive
    // named none, or when the copy differs).
    QCoro::Task<QString> completedCopyChecked(SourceFileReader& reader, QString path, qint64 size, QString driveMd5,
                                              std::optional<qint64> driveSize, QString fileId, QString token);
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
    InterruptQuery m_interruptRequested;
    std::function<qint64()> m_speedLimit;
    int m_progressIntervalMs = defaultProgressIntervalMs;
    qint64 m_firstRequestBytes = chunkSize;
    qint64 m_maxRequestBytes = std::numeric_limits<qint64>::max();
    qint64 m_requestBytes = chunkSize;
    bool m_measured = false;
    bool m_rebaseAtFirstBytes = false;
};
