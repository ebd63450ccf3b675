#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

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
    // Exactly `length` bytes from `offset`.
    QCoro::Task<QByteArray> read(qint64 offset, qint64 length);

    qint64 hashedUpTo() const;
    // Lower-case hex; the digest of the whole file once hashedUpTo() reached its size.
    QString md5Hex() const;

private:
    void throwIfFailed(const QString& error) const;

    struct State;
    std::shared_ptr<State> m_state;
};
