#pragma once

#include "drive/StreamedBody.h"
#include "upload/SourceFileReader.h"

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// One request's body read from the source file while it is sent: a thread of its own reads ahead into a small ring
// of blocks (the digest is fed in file order as it goes) and the sender takes them out. Memory stays at the ring's
// size however long the request.
class SourceFileStream : public StreamedBody {
public:
    static constexpr qint64 blockSize = 1024 * 1024;
    static constexpr int ringBlocks = 8;

    SourceFileStream(SourceFileReader::BlockReader reader, qint64 offset, qint64 length);
    ~SourceFileStream() override;
    SourceFileStream(const SourceFileStream&) = delete;
    SourceFileStream& operator=(const SourceFileStream&) = delete;

    qint64 read(char* into, qint64 max) override;
    // The reader's error text when the source failed; empty otherwise.
    QString error() const;

private:
    void produce();

    struct Block {
        std::vector<char> data;
        qint64 filled = 0;
        qint64 taken = 0;
    };

    SourceFileReader::BlockReader m_reader;
    const qint64 m_offset;
    const qint64 m_length;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Block> m_ring;
    qint64 m_produced = 0; // blocks
    qint64 m_consumed = 0; // blocks
    bool m_stopping = false;
    QString m_error;
    std::thread m_producer;
};
