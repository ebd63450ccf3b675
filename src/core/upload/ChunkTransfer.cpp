#include "upload/ChunkTransfer.h"

#include <QCoreApplication>

#include "common/KillPoint.h"
#include "common/NetworkError.h"
#include "drive/DriveFileLookup.h"
#include "drive/DriveRequestError.h"
#include "drive/DriveService.h"
#include "drive/DriveUnauthorizedError.h"
#include "drive/ResumableSessionStore.h"
#include "upload/ProgressPublisher.h"
#include "upload/SourceFileReader.h"
#include "upload/SourceFileStream.h"
#include "upload/UploadError.h"

#include <QCoro/QCoroTimer>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace {

// Stop a session that keeps answering without taking any of our bytes.
constexpr int maxAnswersWithoutProgress = 5;
constexpr double speedSampleWindowSeconds = 0.8;
// How often a request about to end is looked at.
constexpr int finalTickMs = 5;
// Smaller requests would let round trips dominate again on a slow link.
constexpr qint64 smallestAdaptiveRequest = 16 * ChunkTransfer::granularity;

// A 308's Range ("bytes=0-N") as the first byte the server lacks; no Range means it holds nothing.
qint64 serverOffset(const DriveResponse& response, qint64 maxOffset) {
    if (!response.hasHeader("Range"))
        return 0;
    const QString range = QString::fromLatin1(response.header("Range"));
    static const QRegularExpression pattern(QStringLiteral("^bytes=0-(\\d{1,18})$"));
    const QRegularExpressionMatch match = pattern.match(range.trimmed());
    if (!match.hasMatch())
        throw UploadError::chunkUploadFailed(
            308, QCoreApplication::translate("ChunkTransfer", "Invalid Range answer: %1").arg(range));
    const qint64 next = match.captured(1).toLongLong() + 1;
    // The server cannot hold bytes it was never sent.
    if (next > maxOffset)
        throw UploadError::chunkUploadFailed(
            308, QCoreApplication::translate("ChunkTransfer", "Range beyond the bytes sent: %1").arg(range));
    return next;
}

std::optional<qint64> jsonSize(const QJsonObject& object) {
    const QJsonValue value = object.value(QStringLiteral("size"));
    if (value.isString()) {
        bool ok = false;
        const qint64 size = value.toString().toLongLong(&ok);
        return ok ? std::optional<qint64>(size) : std::nullopt;
    }
    if (value.isDouble())
        return qint64(value.toDouble());
    return std::nullopt;
}

} // namespace

ChunkTransfer::ChunkTransfer(DriveService& drive, ResumableSessionStore& sessions, TransferClock clock)
    : m_drive(drive), m_sessions(sessions), m_clock(std::move(clock)),
      m_retry([sleep = m_clock.sleep](double seconds) { return sleep(seconds, nullptr); }) {}

void ChunkTransfer::setRequestSizes(qint64 first, qint64 most) {
    const auto granular = [](qint64 bytes) { return std::max(granularity, bytes / granularity * granularity); };
    m_maxRequestBytes = granular(most);
    m_firstRequestBytes = std::min(granular(first), m_maxRequestBytes);
    m_requestBytes = m_firstRequestBytes;
    m_measured = false;
}

qint64 ChunkTransfer::requestLength(qint64 remaining) const {
    // A short tail would cost a round trip of its own; not before the link was measured, so that a run's first
    // request stays small and answers soon.
    if (m_measured && remaining <= m_maxRequestBytes && remaining - m_requestBytes < m_requestBytes / 2)
        return remaining;
    return std::min(remaining, m_requestBytes);
}

void ChunkTransfer::learnThroughput(qint64 bytes, double seconds) {
    if (bytes <= 0 || seconds <= 0)
        return;
    m_measured = true;
    const double wanted = double(bytes) / seconds * targetRequestSeconds;
    const qint64 capped = qint64(std::min(wanted, double(m_maxRequestBytes)));
    m_requestBytes = std::clamp(capped / granularity * granularity,
                                std::min(smallestAdaptiveRequest, m_maxRequestBytes), m_maxRequestBytes);
}

void ChunkTransfer::resetSpeedSampling() {
    // The request size learned from the link is kept: a later run's first request is already sized for it.
    m_sentBytes = 0;
    m_currentSpeedBytesPerSec = 0;
    restartSpeedSample();
}

void ChunkTransfer::restartSpeedSample() {
    m_lastSampleTime = m_clock.now();
    m_lastSampleBytes = m_sentBytes;
    m_rebaseAtFirstBytes = true;
}

void ChunkTransfer::sampleSpeed() {
    const double now = m_clock.now();
    const double elapsed = now - m_lastSampleTime;
    if (elapsed < speedSampleWindowSeconds)
        return;
    if (m_sentBytes - m_lastSampleBytes > 0)
        m_currentSpeedBytesPerSec = double(m_sentBytes - m_lastSampleBytes) / elapsed;
    m_lastSampleTime = now;
    m_lastSampleBytes = m_sentBytes;
}

QCoro::Task<SingleFileUploadOutcome>
ChunkTransfer::uploadSingleFile(ScannedMediaItem item, std::optional<QString> fingerprint, QString parentFolderId,
                                QString token, int fileIndex, int totalFiles, qint64 baseUploadedBytes,
                                qint64 grandTotalBytes, BoundaryCheck atChunkBoundary, ProgressSink publish,
                                FinalBytes finalBytes) {
    const QString path = item.id();
    const qint64 size = item.sizeBytes;
    std::optional<SessionAndOffset> obtained;
    try {
        obtained = co_await m_sessions.obtainSessionAndOffset(path, item.filename, size,
                                                              fingerprint.value_or(QString()), parentFolderId, token);
    } catch (const DriveRequestError& error) {
        if (error.kind() != DriveRequestError::Kind::sessionNotCreated)
            throw;
        if (std::optional<UploadError> accountLimit =
                UploadError::forDriveRefusal(error.statusCode(), error.message().toUtf8()))
            throw *accountLimit;
        throw UploadError::failedToCreateSession(error.statusCode(), error.message());
    }
    const SessionAndOffset session = *obtained;
    SourceFileReader reader(path, size);
    if (session.finishedFileId) {
        // Finished in an earlier run: nothing is sent, but the content is still checked when Drive named it.
        QString md5;
        if (!session.finishedMd5Checksum.isEmpty() && co_await reader.open())
            md5 = co_await completedCopyChecked(reader, path, size, session.finishedMd5Checksum, session.finishedSize,
                                                *session.finishedFileId, token);
        else
            co_await m_sessions.markCompleted(path, *session.finishedFileId, QString());
        co_return SingleFileUploadOutcome{*session.finishedFileId, false, md5};
    }
    if (!co_await reader.open())
        throw UploadError::fileNotFound();

    qint64 offset = std::clamp<qint64>(session.startOffset, 0, size);
    // The digest covers the whole file, so the bytes the server already holds are read (once) too: on the thread
    // pool while the rest travels, so a resumed file shows progress and obeys pause and cancel at once.
    reader.hashInBackgroundUpTo(offset);
    restartSpeedSample();

    const RunPosition position{fileIndex, totalFiles, baseUploadedBytes, grandTotalBytes};
    const auto snapshot = [&](qint64 fileOffset) {
        if (publish)
            publish(ProgressPublisher::sending(item.filename, position, fileOffset, size, m_currentSpeedBytesPerSec));
    };
    const std::function<void(qint64)> onSent = [&](qint64 fileOffset) {
        sampleSpeed();
        snapshot(fileOffset);
    };
    const std::function<bool()> interrupt = [this, path]() {
        return m_interruptRequested && m_interruptRequested(path);
    };

    int answersWithoutProgress = 0;
    for (;;) {
        ChunkAnswer answer;
        if (offset < size) {
            if (co_await atChunkBoundary())
                co_return SingleFileUploadOutcome{QString(), true, QString(), offset};
            const qint64 length = requestLength(size - offset);
            const double started = m_clock.now();
            answer = co_await uploadChunkWithRetry(session.sessionURI, reader, offset, offset + length - 1, size,
                                                   onSent, interrupt, finalBytes);
            const qint64 newOffset = answer.isComplete ? size : answer.nextOffset;
            if (!answer.interrupted && newOffset - offset == length)
                learnThroughput(length, m_clock.now() - started);
            if (answer.interrupted && !answer.isComplete) {
                // A stop asked for, not a server that refuses bytes: the boundary check decides what follows.
                offset = std::clamp<qint64>(answer.nextOffset, 0, size);
                continue;
            }
            sampleSpeed();
            snapshot(newOffset);
        } else {
            // Every byte is with the server (an empty file, or a resumed one): the empty PUT completes the session.
            const Exchange complete = [this, uri = session.sessionURI, size]() {
                return m_drive.querySessionStatus(uri, size);
            };
            answer = co_await exchangeWithRetry(complete, session.sessionURI, size, size);
        }

        if (answer.isComplete && !answer.completion.jsonObject()) {
            // A completion we cannot read (an HTML page, say) is confirmed with the server before it counts.
            const std::optional<ChunkAnswer> confirmed = co_await askServer(session.sessionURI, size, size);
            if (!confirmed)
                throw UploadError::chunkUploadFailed(answer.completion.statusCode, answer.completion.bodyText());
            answer = *confirmed;
        }

        if (answer.isComplete) {
            const QJsonObject json = answer.completion.jsonObject().value_or(QJsonObject());
            KillPoint::reached("drive-completed");
            const QString id = json.value(QStringLiteral("id")).toString();
            const QString md5 = co_await completedCopyChecked(
                reader, path, size, json.value(QStringLiteral("md5Checksum")).toString(), jsonSize(json), id, token);
            co_return SingleFileUploadOutcome{id, false, md5};
        }

        answersWithoutProgress = answer.nextOffset > offset ? 0 : answersWithoutProgress + 1;
        if (answersWithoutProgress >= maxAnswersWithoutProgress)
            throw UploadError::chunkUploadFailed(
                308, QCoreApplication::translate("ChunkTransfer", "The server took no data"));
        offset = answer.nextOffset;
    }
}

QCoro::Task<QString> ChunkTransfer::completedCopyChecked(SourceFileReader& reader, QString path, qint64 size,
                                                         QString driveMd5, std::optional<qint64> driveSize,
                                                         QString fileId, QString token) {
    QString md5;
    std::exception_ptr mismatch;
    try {
        md5 = co_await verifiedOrTrashed(reader, size, driveMd5, driveSize, fileId, token);
    } catch (const UploadError& error) {
        if (error.kind() != UploadError::Kind::verificationFailed)
            throw;
        mismatch = std::current_exception();
    }
    if (mismatch) {
        // A copy that is not the file is no trace of a finished upload; the session cannot take the file again.
        co_await m_sessions.removeResumableSession(path);
        std::rethrow_exception(mismatch);
    }
    // Until the ledger has the file's record, the record of its finished session is the trace that it is in Drive:
    // a run killed now still finds it next time, without asking Drive anything.
    if (fileId.isEmpty())
        co_await m_sessions.removeResumableSession(path);
    else
        co_await m_sessions.markCompleted(path, fileId, md5);
    KillPoint::reached("session-marked");
    co_return md5;
}

QCoro::Task<QString> ChunkTransfer::verifiedOrTrashed(SourceFileReader& reader, qint64 size, QString driveMd5,
                                                      std::optional<qint64> driveSize, QString fileId, QString token) {
    bool mismatch = false;
    QString md5;
    try {
        md5 = co_await verifiedMd5(reader, size, driveMd5, driveSize);
    } catch (const UploadError& error) {
        if (error.kind() != UploadError::Kind::verificationFailed)
            throw;
        mismatch = true;
    }
    if (!mismatch)
        co_return md5;
    // A copy that is not the file must not be found later by its name, size or fingerprint and taken for it.
    if (!fileId.isEmpty()) {
        DriveFileLookup lookup(m_drive);
        lookup.setRetryPolicy(m_retry);
        try {
            co_await lookup.trashFile(fileId, token);
        } catch (const DriveRequestError&) {
            // Left in place: the content check of any later reconciliation still refuses it.
        } catch (const NetworkError&) {
        } catch (const DriveUnauthorizedError&) {
        }
    }
    throw UploadError::verificationFailed();
}

QCoro::Task<QString> ChunkTransfer::verifiedMd5(SourceFileReader& reader, qint64 size, QString driveMd5,
                                                std::optional<qint64> driveSize) {
    if (driveSize && *driveSize != size)
        throw UploadError::verificationFailed();
    if (driveMd5.isEmpty())
        co_return QString();
    co_await reader.hashUpTo(size);
    const QString ours = reader.md5Hex();
    if (driveMd5.compare(ours, Qt::CaseInsensitive) != 0)
        throw UploadError::verificationFailed();
    co_return ours;
}

QCoro::Task<ChunkTransfer::ChunkAnswer>
ChunkTransfer::uploadChunkWithRetry(QUrl sessionURI, SourceFileReader& reader, qint64 rangeStart, qint64 rangeEnd,
                                    qint64 totalSize, std::function<void(qint64)> onSent,
                                    std::function<bool()> interrupt, FinalBytes finalBytes) {
    const qint64 length = rangeEnd - rangeStart + 1;
    bool interrupted = false;
    // Named, not a temporary: g++ 12 destroys a lambda temporary inside a co_await expression twice.
    const Exchange send = [&, this]() -> QCoro::Task<DriveResponse> {
        // Nothing is sent from a file that changed or went (a pulled card).
        co_await reader.ensureUnchanged();
        auto body = std::make_shared<SourceFileStream>(reader.blockReader(), rangeStart, length);
        const auto currentLimit = [this] { return m_speedLimit ? std::max<qint64>(m_speedLimit(), 0) : qint64(0); };
        const qint64 limit = currentLimit();
        qint64 counted = 0;
        const auto account = [&] {
            const qint64 sent = body->sent;
            m_sentBytes += sent - counted;
            counted = sent;
        };
        QTimer ticker;
        ticker.setInterval(m_progressIntervalMs);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            account();
            // The first bytes of a connection fill the socket buffers at once; the sample starts after them.
            if (m_rebaseAtFirstBytes && counted > 0) {
                m_rebaseAtFirstBytes = false;
                m_lastSampleTime = m_clock.now();
                m_lastSampleBytes = m_sentBytes;
            }
            // Every tick, even when no acknowledgement came since the last one (they come in bursts on a slow
            // link): the views keep moving at the pace of the ticks.
            if (onSent && counted > 0)
                onSent(rangeStart + counted);
            // Once every byte is out the answer is near: it is awaited rather than thrown away. A new speed limit
            // starts a new request at once (a request may run for minutes).
            if (!interrupted && counted < length && ((interrupt && interrupt()) || currentLimit() != limit)) {
                interrupted = true;
                body->abort = true;
            }
        });
        ticker.start();
        // The arrival of a file's last bytes is followed closely: the next file starts then.
        QTimer arrival;
        if (finalBytes && rangeEnd + 1 == totalSize) {
            arrival.setInterval(finalTickMs);
            const double started = m_clock.now();
            QObject::connect(&arrival, &QTimer::timeout, [&, started] {
                const qint64 arrived = body->sent;
                const qint64 remaining = std::max<qint64>(length - arrived, 0);
                if (remaining == 0)
                    arrival.stop();
                const double elapsed = m_clock.now() - started;
                finalBytes(remaining, elapsed > 0 ? double(arrived) / elapsed : 0.0);
            });
            arrival.start();
        }
        std::exception_ptr failure;
        DriveResponse response;
        try {
            response = co_await m_drive.sendStream(sessionURI, body, rangeStart, length, totalSize, limit);
            // An answer means the server read the whole body.
            body->sent = length;
        } catch (const NetworkError&) {
            failure = std::current_exception();
        }
        ticker.stop();
        arrival.stop();
        account();
        // A source that failed mid-request ends the upload with its own error; the session stays for later.
        reader.throwIfFailed(body->error());
        if (failure)
            std::rethrow_exception(failure);
        co_return response;
    };
    co_return co_await exchangeWithRetry(send, sessionURI, rangeEnd + 1, totalSize, &interrupted, rangeStart);
}

QCoro::Task<ChunkTransfer::ChunkAnswer> ChunkTransfer::exchangeWithRetry(Exchange exchange, QUrl sessionURI,
                                                                         qint64 maxOffset, qint64 totalSize,
                                                                         const bool* interrupted, qint64 rangeStart) {
    for (RetryPolicy::Attempts attempts(m_retry);;) {
        std::exception_ptr failure;
        bool transportFailure = false;
        QByteArray retryAfter;
        try {
            const DriveResponse response = co_await exchange();
            if (response.statusCode == 308)
                co_return ChunkAnswer{false, serverOffset(response, maxOffset), DriveResponse()};
            if (response.statusCode == 200 || response.statusCode == 201)
                co_return ChunkAnswer{true, totalSize, response};
            const UploadError refused =
                UploadError::forDriveRefusal(response.statusCode, response.body)
                    .value_or(UploadError::chunkUploadFailed(response.statusCode, response.bodyText()));
            // A refusal that is not transient (a full Drive, a session Drive forgot, a bad request) does not change
            // by waiting.
            if (!RetryPolicy::isTransient(response))
                throw refused;
            failure = std::make_exception_ptr(refused);
            retryAfter = response.header("Retry-After");
        } catch (const NetworkError&) {
            failure = std::current_exception();
            transportFailure = true;
        }
        if (transportFailure && interrupted && *interrupted) {
            // Stopped on purpose: no wait and no try spent; what the server kept decides where to go on.
            std::optional<ChunkAnswer> known = co_await askServer(sessionURI, maxOffset, totalSize);
            ChunkAnswer answer = known.value_or(ChunkAnswer{false, rangeStart, DriveResponse()});
            answer.interrupted = true;
            co_return answer;
        }
        if (!attempts.mayRetry())
            std::rethrow_exception(failure);
        co_await attempts.waitBeforeRetry(retryAfter);
        if (transportFailure) {
            // The answer may be lost while the server kept the bytes, or completed the file: ask before resending.
            if (std::optional<ChunkAnswer> known = co_await askServer(sessionURI, maxOffset, totalSize))
                co_return *known;
        }
    }
}

QCoro::Task<std::optional<ChunkTransfer::ChunkAnswer>> ChunkTransfer::askServer(QUrl sessionURI, qint64 maxOffset,
                                                                                qint64 totalSize) {
    DriveResponse response;
    try {
        response = co_await m_drive.querySessionStatus(sessionURI, totalSize);
    } catch (const NetworkError&) {
        // Unreachable again: the caller goes on as if it had not asked.
        co_return std::nullopt;
    }
    if (response.statusCode == 308)
        co_return ChunkAnswer{false, serverOffset(response, maxOffset), DriveResponse()};
    if ((response.statusCode == 200 || response.statusCode == 201) && response.jsonObject())
        co_return ChunkAnswer{true, totalSize, response};
    co_return std::nullopt;
}
