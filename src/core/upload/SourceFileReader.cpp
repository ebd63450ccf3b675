#include "upload/SourceFileReader.h"

#include "common/Md5Digest.h"
#include "platform/LargeBuffers.h"
#include "upload/SourceFileError.h"
#include "upload/UploadError.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QtConcurrent>

#include <atomic>
#include <vector>

namespace {
constexpr qint64 hashBlockSize = 16 * 1024 * 1024;
// Short enough that a chunk read waits little for the digest the background job holds.
constexpr qint64 backgroundBlockSize = 4 * 1024 * 1024;
// One chunk travelling and the next one being read.
constexpr size_t keptBuffers = 2;
} // namespace

struct SourceFileReader::State {
    State(const QString& path, qint64 size) : file(path), expectedSize(size) {}

    QFile file;
    QMutex fileAccess;
    qint64 expectedSize;
    // The digest is fed in file order by one party at a time: the reads, or the background job while it runs.
    QMutex hashLock;
    Md5Digest md5;
    qint64 hashedUpTo = 0;
    bool backgroundActive = false;
    qint64 readFrontier = 0; // end of the furthest stretch read
    std::atomic<bool> abandoned{false};
    std::atomic<bool> gone{false};
    // Chunk buffers are used again for later chunks: a fresh 16 MiB buffer per chunk costs thousands of page faults
    // and an unmap each time, which halved the upload speed. A buffer is free again once no QByteArray outside shares
    // it (the chunk was sent and dropped).
    QMutex buffersLock;
    std::vector<QByteArray> buffers;

    // A buffer of `length` bytes nobody else holds, and where to write into it.
    std::pair<QByteArray, char*> buffer(qint64 length) {
        QMutexLocker lock(&buffersLock);
        for (QByteArray& kept : buffers) {
            if (kept.isDetached() && kept.capacity() >= length) {
                kept.resize(length);
                // The pointer is taken while the kept copy is the only one (data() on a shared array copies it);
                // the kept copy is not handed out again while the bytes are shared.
                char* into = kept.data();
                return {kept, into};
            }
        }
        QByteArray fresh(length, Qt::Uninitialized);
        char* into = fresh.data();
        if (buffers.size() < keptBuffers)
            buffers.push_back(fresh);
        return {fresh, into};
    }

    // Runs on the thread pool. Returns an error text, empty on success.
    QString readAt(qint64 offset, qint64 length, QByteArray* out) {
        if (const QString error = check(); !error.isEmpty())
            return error;
        auto [data, into] = buffer(length);
        if (const QString error = readInto(offset, length, into); !error.isEmpty())
            return error;
        if (out)
            *out = std::move(data);
        return QString();
    }

    // Runs on any one thread at a time (reads of the file share its position). Reads and hashes into `into`.
    QString readInto(qint64 offset, qint64 length, char* into) {
        QMutexLocker fileLock(&fileAccess);
        if (!file.seek(offset))
            return file.errorString();
        qint64 done = 0;
        while (done < length) {
            const qint64 n = file.read(into + done, length - done);
            if (n < 0)
                return file.errorString();
            if (n == 0)
                return changed(); // shorter than announced
            done += n;
        }
        QMutexLocker lock(&hashLock);
        readFrontier = std::max(readFrontier, offset + length);
        if (!backgroundActive && offset + length > hashedUpTo && offset <= hashedUpTo) {
            const qint64 skip = hashedUpTo - offset;
            md5.addData(into + skip, length - skip);
            hashedUpTo = offset + length;
        }
        return QString();
    }

    // Runs on the thread pool. The file is still there with its size; an error text otherwise.
    QString check() {
        // The open handle outlives an unmounted card: without this the upload would go on from a detached volume.
        if (!QFileInfo::exists(file.fileName())) {
            gone = true;
            return file.fileName();
        }
        if (file.size() != expectedSize)
            return changed();
        return QString();
    }

    QString changed() const { return SourceFileError::changedDuringUpload(file.fileName()).localizedDescription(); }
};

SourceFileReader::SourceFileReader(QString path, qint64 expectedSize)
    : m_state(std::make_shared<State>(path, expectedSize)) {
    LargeBuffers::returnToSystemWhenFreed();
}

// A prefetch or background hash still running when the reader goes keeps the state alive through its own reference;
// the hash stops at its next block.
SourceFileReader::~SourceFileReader() {
    m_state->abandoned = true;
}

// Pool jobs are started outside co_await expressions: g++ 12 destroys a lambda temporary there twice.

QCoro::Task<bool> SourceFileReader::open() {
    auto state = m_state;
    QFuture<bool> opened = QtConcurrent::run([state] { return state->file.open(QIODevice::ReadOnly); });
    co_return co_await opened;
}

void SourceFileReader::hashInBackgroundUpTo(qint64 offset) {
    if (m_backgroundHash.isValid() || offset <= hashedUpTo())
        return;
    m_state->backgroundActive = true; // no job runs yet: nothing else touches the digest
    auto state = m_state;
    m_backgroundHash = QtConcurrent::run([state, offset] {
        const auto finish = [&state](const QString& error) {
            QMutexLocker lock(&state->hashLock);
            state->backgroundActive = false;
            return error;
        };
        QFile file(state->file.fileName());
        if (!file.open(QIODevice::ReadOnly))
            return finish(file.errorString());
        QByteArray block(backgroundBlockSize, Qt::Uninitialized);
        while (!state->abandoned) {
            qint64 from = 0;
            qint64 to = 0;
            {
                QMutexLocker lock(&state->hashLock);
                from = state->hashedUpTo;
                to = std::max(offset, state->readFrontier);
                // Caught up: from here the reads hash what they read.
                if (from >= to) {
                    state->backgroundActive = false;
                    return QString();
                }
            }
            const qint64 length = std::min(backgroundBlockSize, to - from);
            if (!file.seek(from))
                return finish(file.errorString());
            qint64 done = 0;
            while (done < length) {
                const qint64 n = file.read(block.data() + done, length - done);
                if (n <= 0)
                    return finish(n < 0 ? file.errorString() : state->changed());
                done += n;
            }
            QMutexLocker lock(&state->hashLock);
            state->md5.addData(block.constData(), length);
            state->hashedUpTo = from + length;
        }
        return finish(QString());
    });
}

QCoro::Task<void> SourceFileReader::hashUpTo(qint64 offset) {
    if (m_backgroundHash.isValid()) {
        QFuture<QString> job = std::exchange(m_backgroundHash, QFuture<QString>());
        const QString error = co_await job;
        throwIfFailed(error);
    }
    co_await settlePrefetch();
    auto state = m_state;
    QFuture<QString> hashed = QtConcurrent::run([state, offset] {
        while (state->hashedUpTo < offset) {
            const qint64 length = std::min(hashBlockSize, offset - state->hashedUpTo);
            const QString error = state->readAt(state->hashedUpTo, length, nullptr);
            if (!error.isEmpty())
                return error;
        }
        return QString();
    });
    const QString error = co_await hashed;
    throwIfFailed(error);
}

QFuture<SourceFileReader::ReadResult> SourceFileReader::startRead(std::shared_ptr<State> state, qint64 offset,
                                                                  qint64 length) {
    return QtConcurrent::run([state, offset, length] {
        QByteArray data;
        QString error = state->readAt(offset, length, &data);
        return ReadResult(error, data);
    });
}

QCoro::Task<QByteArray> SourceFileReader::read(qint64 offset, qint64 length) {
    co_await settlePrefetch();
    std::optional<ReadResult> result;
    if (m_prefetched && m_prefetchOffset == offset && m_prefetchLength == length)
        result = std::move(m_prefetched);
    // Any other prefetched stretch is not needed any more (the server kept less than it was sent).
    m_prefetched.reset();
    if (!result) {
        // A gap before `offset` is hashed first so the digest stays in file order; a background hash covers it.
        if (!m_backgroundHash.isValid() || m_backgroundHash.isFinished())
            co_await hashUpTo(offset);
        QFuture<ReadResult> read = startRead(m_state, offset, length);
        result = co_await read;
    } else if (result->first.isEmpty()) {
        // Read ahead of time: the card may have gone since, and nothing is sent from a pulled card.
        auto state = m_state;
        QFuture<QString> checked = QtConcurrent::run([state] { return state->check(); });
        result->first = co_await checked;
    }
    throwIfFailed(result->first);
    co_return std::move(result->second);
}

void SourceFileReader::prefetch(qint64 offset, qint64 length) {
    // Only right after a read, when nothing else runs: the job hashes as it goes, so it must start where the digest
    // ends.
    if (m_prefetchJob.isValid())
        return;
    {
        QMutexLocker lock(&m_state->hashLock);
        if (!m_state->backgroundActive && offset != m_state->hashedUpTo)
            return;
    }
    m_prefetched.reset();
    m_prefetchOffset = offset;
    m_prefetchLength = length;
    m_prefetchJob = startRead(m_state, offset, length);
}

QCoro::Task<void> SourceFileReader::settlePrefetch() {
    if (!m_prefetchJob.isValid())
        co_return;
    QFuture<ReadResult> job = std::exchange(m_prefetchJob, QFuture<ReadResult>());
    m_prefetched = co_await job;
}

QCoro::Task<void> SourceFileReader::ensureUnchanged() {
    auto state = m_state;
    QFuture<QString> checked = QtConcurrent::run([state] { return state->check(); });
    throwIfFailed(co_await checked);
}

SourceFileReader::BlockReader SourceFileReader::blockReader() const {
    return [state = m_state](qint64 offset, qint64 length, char* into) {
        if (state->abandoned)
            return QStringLiteral("abandoned");
        if (const QString error = state->check(); !error.isEmpty())
            return error;
        return state->readInto(offset, length, into);
    };
}

void SourceFileReader::throwIfFailed(const QString& error) const {
    if (m_state->gone)
        throw UploadError::fileNotFound();
    if (!error.isEmpty())
        throw SourceFileError(error);
}

qint64 SourceFileReader::hashedUpTo() const {
    QMutexLocker lock(&m_state->hashLock);
    return m_state->hashedUpTo;
}

QString SourceFileReader::md5Hex() const {
    QMutexLocker lock(&m_state->hashLock);
    return m_state->md5.hex();
}
