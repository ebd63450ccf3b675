#pragma once

#include "drive/DriveResponse.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

class ChunkSender;
class StreamedBody;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// Every request made to Google Drive goes through here: endpoints from Endpoints.h, a 60-second time-out, the
// Bearer header on the files collection and the upload endpoint and never on session URIs (the URI alone
// authorises the session), redirects never followed (Drive's 308 means "resume incomplete").
//
// Every answer that is HTTP comes back as a DriveResponse, whatever its status, except a 401 to a request that
// carried a token: that throws DriveUnauthorizedError so the caller can refresh the token once and repeat.
// A request that cannot be carried out (no connection, dropped connection, time-out) throws NetworkError with
// Qt's code and text.
class DriveService {
public:
    static constexpr int requestTimeoutMs = 60000;
    // Asked of Drive in the answer that completes an upload, so the content can be verified.
    static constexpr const char* uploadCompletionFields = "id,md5Checksum,size";

    // nullptr: the process's shared manager.
    explicit DriveService(QNetworkAccessManager* manager = nullptr);

    // GET /drive/v3/files with the given query items (q, fields, pageSize, pageToken).
    QCoro::Task<DriveResponse> getFiles(QUrlQuery query, QString token) const;
    // GET /drive/v3/files/{fileId}?fields=…: one file's resource, trashed or not; 404 when Drive does not know it.
    QCoro::Task<DriveResponse> getFile(QString fileId, QString fields, QString token) const;
    // PATCH /drive/v3/files/{fileId} with {"trashed": true}: moves the file to the trash (recoverable for 30 days).
    QCoro::Task<DriveResponse> trashFile(QString fileId, QString token) const;
    // GET /drive/v3/about?fields=…: the signed-in user and the storage quota (Drive requires `fields` here).
    QCoro::Task<DriveResponse> getAbout(QString fields, QString token) const;
    // POST /drive/v3/files with a JSON body (folder creation).
    QCoro::Task<DriveResponse> createFile(QJsonObject metadata, QString token) const;
    // POST /upload/drive/v3/files?uploadType=resumable&fields=id,md5Checksum,size; the session URI comes back in
    // the "Location" header of a 200.
    QCoro::Task<DriveResponse> startResumableSession(QJsonObject metadata, QString contentType, qint64 contentLength,
                                                     QString token) const;
    // PUT to the session URI, no body, "Content-Range: bytes */totalSize": asks how much the server holds. With a
    // totalSize of 0 this also completes the session of an empty file.
    QCoro::Task<DriveResponse> querySessionStatus(QUrl sessionUri, qint64 totalSize) const;
    // PUT of one non-empty chunk to the session URI, "Content-Range: bytes first-last/totalSize", through the
    // ChunkSender (the body goes to the socket without passing through Qt's network thread).
    QCoro::Task<DriveResponse> sendChunk(QUrl sessionUri, QByteArray chunk, qint64 rangeStart, qint64 totalSize) const;
    // The same for `length` bytes read from `body` while they travel (see ChunkSender::putStream).
    QCoro::Task<DriveResponse> sendStream(QUrl sessionUri, std::shared_ptr<StreamedBody> body, qint64 rangeStart,
                                          qint64 length, qint64 totalSize, qint64 maxBytesPerSecond) const;

private:
    QNetworkRequest baseRequest(const QUrl& url) const;
    static QUrl fileUrl(const QString& fileId, const QString& fields);
    static QCoro::Task<DriveResponse> finish(QNetworkReply* reply, bool carriedToken);

    QNetworkAccessManager* m_manager;
    ChunkSender* m_chunks;
};
