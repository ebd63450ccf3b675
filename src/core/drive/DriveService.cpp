/*
 * Sends every Drive request. Each one is built from baseRequest (inactivity time-out, redirects
 * not followed), and requests to the files, upload and about endpoints get the Bearer header.
 * Replies from Qt's manager pass through finish, which throws NetworkError for a broken exchange
 * and DriveUnauthorizedError for a 401 to a token-carrying request, and otherwise returns the
 * status, body and headers. Chunk and stream uploads go instead through the shared ChunkSender,
 * carry no token, and return its answer directly.
 */
#include "drive/DriveService.h"

#include "common/Endpoints.h"
#include "common/NetworkAccess.h"
#include "common/NetworkError.h"
#include "drive/ChunkSender.h"
#include "drive/DriveUnauthorizedError.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace {

// Hands the reply to Qt's deferred deletion once finish is done with it, whether finish returns or
// throws.
struct LaterDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

void setBearer(QNetworkRequest& request, const QString& token) {
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
}

// Qt reports HTTP error statuses as errors too; only codes below 200 mean the exchange itself broke.
bool isTransportFailure(QNetworkReply::NetworkError error) {
    // Qt codes 1–199 are connection and proxy failures, e.g. TimeoutError (4); HTTP failures sit
    // at 200 and above, e.g. ContentNotFoundError (203) for a 404, and still come back as a
    // DriveResponse.
    return error != QNetworkReply::NoError && int(error) < 200;
}

} // namespace

// Only the manager can be swapped; chunk uploads always go through ChunkSender::shared().
DriveService::DriveService(QNetworkAccessManager* manager)
    : m_manager(manager ? manager : NetworkAccess::manager()), m_chunks(ChunkSender::shared()) {}

QNetworkRequest DriveService::baseRequest(const QUrl& url) const {
    QNetworkRequest request(url);
    // This limit applies to a transfer that stops progressing, not to the whole request, so a long
    // upload that keeps moving is not cut off.
    request.setTransferTimeout(requestTimeoutMs);
    // A 308 from Drive is "resume incomplete" and has no Location; following it would turn it into an error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QCoro::Task<DriveResponse> DriveService::getFiles(QUrlQuery query, QString token) const {
    // Every reserved character encoded: names with "?", "&" or "=" must reach Drive as they are.
    QStringList items;
    // Items are decoded fully, then each key and value is percent-encoded on its own. For a name
    // "a&b=c", the value reaches Drive as "a%26b%3Dc" and is not split into extra parameters.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        items.append(QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value)));
    QUrl url = Endpoints::driveFilesUrl();
    // The text is already fully encoded, so strict mode takes it as it stands.
    url.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    QNetworkRequest request = baseRequest(url);
    setBearer(request, token);
    co_return co_await finish(m_manager->get(request), true);
}

QUrl DriveService::fileUrl(const QString& fileId, const QString& fields) {
    QUrl url = Endpoints::driveFilesUrl();
    // An id is letters, digits, "-" and "_"; anything else is encoded rather than allowed to change the path.
    url.setPath(url.path() + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(fileId)), QUrl::StrictMode);
    // An empty `fields` adds no fields parameter at all.
    if (!fields.isEmpty())
        url.setQuery(QStringLiteral("fields=") + QString::fromLatin1(QUrl::toPercentEncoding(fields)),
                     QUrl::StrictMode);
    return url;
}

QCoro::Task<DriveResponse> DriveService::getFile(QString fileId, QString fields, QString token) const {
    QNetworkRequest request = baseRequest(fileUrl(fileId, fields));
    setBearer(request, token);
    co_return co_await finish(m_manager->get(request), true);
}

QCoro::Task<DriveResponse> DriveService::getAbout(QString fields, QString token) const {
    QUrl url = Endpoints::driveAboutUrl();
    url.setQuery(QStringLiteral("fields=") + QString::fromLatin1(QUrl::toPercentEncoding(fields)), QUrl::StrictMode);
    QNetworkRequest request = baseRequest(url);
    setBearer(request, token);
    co_return co_await finish(m_manager->get(request), true);
}

QCoro::Task<DriveResponse> DriveService::trashFile(QString fileId, QString token) const {
    // Drive's answer is limited to id and trashed, enough for the caller to confirm the move.
    QNetworkRequest request = baseRequest(fileUrl(fileId, QStringLiteral("id,trashed")));
    setBearer(request, token);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("trashed"), true}}).toJson(QJsonDocument::Compact);
    // The only change sent is {"trashed":true}; every other property of the file is left
    // untouched.
    co_return co_await finish(m_manager->sendCustomRequest(request, "PATCH", body), true);
}

QCoro::Task<DriveResponse> DriveService::createFile(QJsonObject metadata, QString token) const {
    QNetworkRequest request = baseRequest(Endpoints::driveFilesUrl());
    setBearer(request, token);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray body = QJsonDocument(metadata).toJson(QJsonDocument::Compact);
    co_return co_await finish(m_manager->post(request, body), true);
}

QCoro::Task<DriveResponse> DriveService::startResumableSession(QJsonObject metadata, QString contentType,
                                                               qint64 contentLength, QString token) const {
    QUrl url = Endpoints::uploadFilesUrl();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("uploadType"), QStringLiteral("resumable"));
    // Asking for these fields on the session's URL makes the answer that completes the upload
    // carry id, md5Checksum and size.
    query.addQueryItem(QStringLiteral("fields"), QString::fromLatin1(uploadCompletionFields));
    url.setQuery(query);
    QNetworkRequest request = baseRequest(url);
    setBearer(request, token);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=UTF-8"));
    // These two headers announce the media that later chunks will carry; the JSON body holds only
    // the file's metadata.
    request.setRawHeader("X-Upload-Content-Type", contentType.toUtf8());
    request.setRawHeader("X-Upload-Content-Length", QByteArray::number(contentLength));
    const QByteArray body = QJsonDocument(metadata).toJson(QJsonDocument::Compact);
    co_return co_await finish(m_manager->post(request, body), true);
}

QCoro::Task<DriveResponse> DriveService::querySessionStatus(QUrl sessionUri, qint64 totalSize) const {
    QNetworkRequest request = baseRequest(sessionUri);
    request.setRawHeader("Content-Range", "bytes */" + QByteArray::number(totalSize));
    request.setHeader(QNetworkRequest::ContentLengthHeader, 0);
    co_return co_await finish(m_manager->put(request, QByteArray()), false);
}

QCoro::Task<DriveResponse> DriveService::sendChunk(QUrl sessionUri, QByteArray chunk, qint64 rangeStart,
                                                   qint64 totalSize) const {
    // The range end is inclusive: start 0 with a 262144-byte chunk gives "bytes 0-262143/total".
    // An empty chunk would give an end below its start.
    const qint64 rangeEnd = rangeStart + chunk.size() - 1;
    const ChunkSender::Headers headers{
        {"Content-Range", "bytes " + QByteArray::number(rangeStart) + '-' + QByteArray::number(rangeEnd) + '/' +
                              QByteArray::number(totalSize)},
        {"Content-Type", "application/octet-stream"},
    };
    // The sender sets Content-Length from the body; like every session request, no token goes with it.
    co_return co_await m_chunks->put(sessionUri, headers, std::move(chunk), requestTimeoutMs);
}

QCoro::Task<DriveResponse> DriveService::sendStream(QUrl sessionUri, std::shared_ptr<StreamedBody> body,
                                                    qint64 rangeStart, qint64 length, qint64 totalSize,
                                                    qint64 maxBytesPerSecond) const {
    const ChunkSender::Headers headers{
        {"Content-Range", "bytes " + QByteArray::number(rangeStart) + '-' +
                              QByteArray::number(rangeStart + length - 1) + '/' + QByteArray::number(totalSize)},
        {"Content-Type", "application/octet-stream"},
    };
    co_return co_await m_chunks->putStream(sessionUri, headers, std::move(body), length, requestTimeoutMs,
                                           maxBytesPerSecond);
}

QCoro::Task<DriveResponse> DriveService::finish(QNetworkReply* reply, bool carriedToken) {
    std::unique_ptr<QNetworkReply, LaterDeleter> guard(reply);
    // A reply that has already finished is read at once instead of being awaited.
    if (!reply->isFinished())
        co_await reply;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing status means no HTTP answer arrived, so the failure is reported with Qt's code and
    // text, not as a response.
    if (!status.isValid() || isTransportFailure(reply->error()))
        throw NetworkError(reply->error(), reply->errorString());

    DriveResponse response;
    response.statusCode = status.toInt();
    // The body is read whatever the status, so a failure keeps Drive's own text for the caller's
    // error.
    response.body = reply->readAll();
    response.headers = reply->rawHeaderPairs();
    // Only requests sent with a token throw here; the body goes with the error.
    if (carriedToken && response.statusCode == 401)
        throw DriveUnauthorizedError(response.body);
    co_return response;
}
