/*
 * A producer thread, started by the constructor, fills a ring of ringBlocks buffers through the
 * block reader, one blockSize stretch at a time. Meanwhile read() on the sender's thread drains
 * them in order. The two meet under m_lock and wake each other through m_changed. m_produced and
 * m_consumed count blocks, which keeps the producer at most ringBlocks ahead of the sender. A
 * reader error stops production and makes read() return -1; the destructor sets m_stopping, wakes
 * the producer and joins it.
 */
#include "upload/SourceFileStream.h"

#include <algorithm>
#include <chrono>

SourceFileStream::SourceFileStream(SourceFileReader::BlockReader reader, qint64 offset, qint64 length)
    : m_reader(std::move(reader)), m_offset(offset), m_length(length), m_ring(size_t(ringBlocks)) {
    for (Block& block : m_ring)
        block.data.resize(size_t(std::min(blockSize, std::max<qint64>(length, 1))));
    m_producer = std::thread([this] { produce(); });
}

SourceFileStream::~SourceFileStream() {
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_producer.join();
}

void SourceFileStream::produce() {
    // Rounded up: 2.5 MiB makes three blocks, the last of 0.5 MiB; a zero length makes none and
    // the thread ends at once.
    const qint64 blocks = (m_length + blockSize - 1) / blockSize;
    for (qint64 index = 0; index < blocks; ++index) {
        Block* block = nullptr;
        {
            std::unique_lock lock(m_lock);
            // With 8 slots, block 8 waits here until the sender has consumed block 0, whose slot
            // it reuses.
            m_changed.wait(lock, [&] { return m_stopping || index - m_consumed < ringBlocks; });
            if (m_stopping)
                return;
            block = &m_ring[size_t(index % ringBlocks)];
        }
        // The slot is ours until it is published: the sender only reads blocks below m_produced.
        const qint64 from = index * blockSize;
        const qint64 length = std::min(blockSize, m_length - from);
        // The read runs without the lock, so the sender keeps draining earlier blocks meanwhile.
        const QString error = m_reader(m_offset + from, length, block->data.data());
        {
            std::lock_guard lock(m_lock);
            if (!error.isEmpty()) {
                // A failed block is never published, so read() meets m_error instead of waiting
                // for it.
                m_error = error;
            } else {
                block->filled = length;
                block->taken = 0;
                ++m_produced;
            }
        }
        m_changed.notify_all();
        if (!error.isEmpty())
            return;
    }
}

qint64 SourceFileStream::read(char* into, qint64 max) {
    std::unique_lock lock(m_lock);
    for (;;) {
        if (!m_error.isEmpty() || abort)
            return -1;
        // Past the last block: the final block may be short, so whole-block counts cover at least
        // m_length.
        if (m_consumed * blockSize >= m_length)
            return 0;
        if (m_consumed < m_produced)
            break;
        // Short waits: an abort is seen even while the disk is slow.
        m_changed.wait_for(lock, std::chrono::milliseconds(50));
    }
    Block& block = m_ring[size_t(m_consumed % ringBlocks)];
    // When max is smaller, a block is handed out over several calls; its slot goes back to the
    // producer only once fully taken.
    const qint64 take = std::min(max, block.filled - block.taken);
    std::copy_n(block.data.data() + block.taken, take, into);
    block.taken += take;
    if (block.taken == block.filled) {
        ++m_consumed;
        lock.unlock();
        m_changed.notify_all();
    }
    return take;
}

QString SourceFileStream::error() const {
    std::lock_guard lock(m_lock);
    return m_error;
}
