#pragma once

#include "drive/DriveResponse.h"
#include "drive/StreamedBody.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <memory>

// Sends the large PUTs of an upload (its chunks) with libcurl on threads of their own, keeping the connection for
// the next chunk. Qt's HTTP stack hands a request body from the calling thread to its network thread in 16 KiB
// pieces, one event-loop round trip each; on a fast link that cost more than half the throughput.
//
// Every HTTP answer comes back as a DriveResponse, whatever its status. A transfer that cannot be carried out throws
// NetworkError with the nearest Qt code and libcurl's text. Redirects are never followed; only http and https. The
// proxy is the one Qt chooses for the URL, so chunks go the way the app's other requests go.
class ChunkSender : public QObject {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // The process's sender, owned by the application object: a transfer still running when it ends is aborted.
    static ChunkSender* shared();

    explicit ChunkSender(QObject* parent = nullptr);
    ~ChunkSender() override;

    // Gives up when nothing moves for `stallTimeoutMs` (connecting included).
    QCoro::Task<DriveResponse> put(QUrl url, Headers headers, QByteArray body, int stallTimeoutMs);
    // The same with a body of `length` bytes read while it is sent. The body's `sent` follows the progress; its
    // `abort` ends the request with NetworkError (OperationCanceledError). A positive `maxBytesPerSecond` holds the
    // sending rate to it.
    QCoro::Task<DriveResponse> putStream(QUrl url, Headers headers, std::shared_ptr<StreamedBody> body, qint64 length,
                                         int stallTimeoutMs, qint64 maxBytesPerSecond = 0);

private:
    struct Shared;
    std::unique_ptr<Shared> m_shared;
};
