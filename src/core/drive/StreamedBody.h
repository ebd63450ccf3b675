#pragma once

#include <QtGlobal>

#include <atomic>

// A request body produced while it is sent, so a request can carry far more than fits in memory. read() runs on the
// sender's thread; the owner watches `sent` and may set `abort` from its own thread.
class StreamedBody {
public:
    virtual ~StreamedBody() = default;

    // Copies up to `max` bytes into `into` and returns how many; -1 ends the request (the source failed or the
    // request was aborted). May block briefly while the bytes are being read.
    virtual qint64 read(char* into, qint64 max) = 0;

    std::atomic<qint64> sent{0};    // bytes handed to the connection so far
    std::atomic<bool> abort{false}; // the request stops at once, whatever it was doing
};
