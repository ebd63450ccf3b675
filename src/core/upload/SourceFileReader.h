#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QString>

#include <functional>

#include <memory>
#include <optional>
#include <utility>

// Reads one source file by seeking, on the thread pool, and keeps the MD5 of its content as it goes: every byte is
// hashed once, in order, even when a stretch is read again after the server kept less than it was sent.
// Throws SourceFileError when a read fails or the file's size is no longer the expected one, and
// UploadError::fileNotFound once the file is no longer at its path (the card was pulled).
class SourceFileReader {
public:
    SourceFileReader(QString path, qint64 expectedSize);
    ~SourceFileReader();
    SourceFileReader(const SourceFileReader&) = delete;
    SourceFileReader& operator=(const SourceFileReader&) = delete;

    // False when the file cannot be opened.
    QCoro::Task<bool> open();
    // Hashes the bytes before `offset` that are not hashed yet, without keeping them (a resumed upload).
    QCoro::Task<void> hashUpTo(qint64 offset);
    // The same on the thread pool through a handle of its own, while reads go on: the job also hashes what those
    // reads bring past `offset` until it has caught up with them, then the reads hash on their own again. Awaited
    // by the next hashUpTo(); a reader destroyed first stops it.
    void hashInBackgroundUpTo(qint64 offset);
    // Exactly `length` bytes from `offset`.
    QCoro::Task<QByteArray> read(qint64 offset, qint64 length);
    // Starts reading (and hashing) that stretch on the thread pool now, so that a later read() of exactly it finds
    // it ready: the next chunk is read while the current one travels. At most one read runs at a time.
    void prefetch(qint64 offset, qint64 length);

    // Throws when the file is gone or no longer has its size (before a request starts streaming it).
    QCoro::Task<void> ensureUnchanged();
    // Reads (and hashes, in file order) `length` bytes from `offset` into `into`, on whichever thread calls it, one
    // call at a time; returns an error text, empty on success. Usable while the reader lives; for streamed requests.
    using BlockReader = std::function<QString(qint64 offset, qint64 length, char* into)>;
    BlockReader blockReader() const;
    // Throws what a read error text stands for (see the class comment); nothing for an empty text.
    void throwIfFailed(const QString& error) const;

    // Both only once the reads are awaited (a prefetch may still be hashing).
    qint64 hashedUpTo() const;
    // Lower-case hex; the digest of the whole file once hashedUpTo() reached its size.
    QString md5Hex() const;

private:
    struct State;
    using ReadResult = std::pair<QString, QByteArray>; // error text (empty on success), bytes

    // Reads (and hashes) that stretch on the thread pool.
    static QFuture<ReadResult> startRead(std::shared_ptr<State> state, qint64 offset, qint64 length);
    // Waits for a prefetch still running; its result stays in m_prefetched.
    QCoro::Task<void> settlePrefetch();

    std::shared_ptr<State> m_state;
    QFuture<QString> m_backgroundHash;
    QFuture<ReadResult> m_prefetchJob;
    qint64 m_prefetchOffset = -1;
    qint64 m_prefetchLength = 0;
    std::optional<ReadResult> m_prefetched;
};
