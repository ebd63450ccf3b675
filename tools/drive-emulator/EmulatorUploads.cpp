/*
 * Serves the emulator's upload endpoints: a POST either stores a multipart file in one step or
 * opens a resumable session, and later PUTs feed that session chunk by chunk until it becomes a
 * file. Sessions live in the shared `sessions` map under `mutex`. Each PUT also holds the
 * session's own mutex, and takes `mutex` only briefly for lookups, quota checks and file
 * insertion. When `options.dataDir` is set, content is mirrored on disk: a session writes to
 * `uploads/<uploadId>`, which is renamed to `files/<fileId>` on completion. Size and MD5 are
 * always tracked in memory.
 */
#include "DriveEmulatorPrivate.h"
#include "EmulatorHttp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

using namespace emulator;

namespace {

// Every non-final resumable chunk must be a whole multiple of this many bytes. A client that
// breaks off mid-request keeps only whole multiples of it.
constexpr qint64 chunkGranularity = 262144;

} // namespace

// The `upload_id` query parameter in this URI is the key that `handlePut` looks up in `sessions`.
QString DriveEmulator::Private::sessionUri(const QString& uploadId) const {
    return QStringLiteral("http://127.0.0.1:%1/upload/drive/v3/files?uploadType=resumable&upload_id=%2")
        .arg(port)
        .arg(uploadId);
}

// Runs with `mutex` already held, as in `handlePut`. An unknown id is a no-op. Otherwise the
// session's partial file is deleted before the entry is erased.
void DriveEmulator::Private::dropSessionLocked(const QString& uploadId) {
    const auto it = sessions.find(uploadId);
    if (it == sessions.end())
        return;
    if (!it->second->partPath.isEmpty())
        QFile::remove(it->second->partPath);
    sessions.erase(it);
}

namespace {

struct Part {
    QByteArray contentType;
    QByteArray body;
};

// A multipart/related body: parts between "--boundary" lines, each with its headers, a blank line and its content.
std::optional<QList<Part>> parseMultipart(const QString& contentType, const QByteArray& body) {
    static const QRegularExpression boundaryParam(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const auto match = boundaryParam.match(contentType);
    if (!contentType.startsWith(QLatin1String("multipart/related")) || !match.hasMatch())
        return std::nullopt;
    const QByteArray delimiter = "--" + match.captured(1).toUtf8();
    if (!body.startsWith(delimiter))
        return std::nullopt;
    QList<Part> parts;
    qsizetype pos = delimiter.size();
    // After each delimiter comes either `--` (the closing delimiter, ending the loop) or CRLF. A
    // body that stops without the closing `--` fails the CRLF check.
    while (body.mid(pos, 2) != "--") {
        if (body.mid(pos, 2) != "\r\n")
            return std::nullopt;
        pos += 2;
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        // The header block must end before the next delimiter; otherwise the blank line found
        // belongs to a later part.
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", pos);
        if (next < 0 || headersEnd < 0 || headersEnd > next)
            return std::nullopt;
        Part part;
        // Lines are split on LF only. The trailing CR of each line is removed by `trimmed()`, and
        // only the last Content-Type header survives.
        for (const QByteArray& line : body.mid(pos, headersEnd - pos).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare("Content-Type", Qt::CaseInsensitive) == 0)
                part.contentType = line.mid(colon + 1).trimmed();
        }
        part.body = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        // Skips the CRLF and the delimiter so `pos` lands on either `--` or the CRLF that opens
        // the next part.
        pos = next + 2 + delimiter.size();
    }
    return parts;
}

} // namespace

// Without a data directory nothing is written. A file that fails to open is silently skipped,
// since the in-memory file record is what matters.
void DriveEmulator::Private::keepContentLocked(const QString& id, const QByteArray& content) const {
    if (options.dataDir.isEmpty())
        return;
    QDir().mkpath(options.dataDir + QStringLiteral("/files"));
    QFile out(options.dataDir + QStringLiteral("/files/") + id);
    if (out.open(QIODevice::WriteOnly))
        out.write(content);
}

// Starts a resumable session, or with uploadType=multipart stores metadata and content sent in one request.
void DriveEmulator::Private::handleStartSession(const httplib::Request& req, httplib::Response& res,
                                                const std::string& body) {
    // With no account the request ends here, and this handler writes nothing more to `res`.
    const auto account = authorized(req, res);
    if (!account)
        return;
    const QString uploadType = q(req.get_param_value("uploadType"));
    const bool multipart = uploadType == QLatin1String("multipart");
    if (uploadType != QLatin1String("resumable") && !multipart)
        return driveError(res, 400, QStringLiteral("invalid"),
                          QStringLiteral("Invalid Value: uploadType '%1' is not served here").arg(uploadType),
                          QStringLiteral("uploadType"), QStringLiteral("parameter"));
    const QString contentType = q(req.get_header_value("Content-Type"));
    // Starts as the whole body. For multipart it is replaced by the first part, so both paths
    // parse metadata from `metadataText`.
    QByteArray metadataText = QByteArray::fromStdString(body);
    std::optional<Part> media;
    if (multipart) {
        const auto parts = parseMultipart(contentType, metadataText);
        // Exactly two parts are accepted: metadata first, media second.
        if (!parts || parts->size() != 2)
            return driveError(res, 400, QStringLiteral("badContent"),
                              QStringLiteral("Unsupported content with type: %1").arg(contentType));
        metadataText = parts->at(0).body;
        media = parts->at(1);
    }
    QJsonObject metadata;
    // An empty body means empty metadata. Only the resumable path checks the request's own
    // Content-Type; a multipart metadata part's type is not checked.
    if (!metadataText.isEmpty()) {
        if (!multipart && !contentType.startsWith(QLatin1String("application/json")))
            return driveError(res, 400, QStringLiteral("badContent"),
                              QStringLiteral("Unsupported content with type: %1").arg(contentType));
        const QJsonDocument doc = QJsonDocument::fromJson(metadataText);
        if (!doc.isObject())
            return driveError(res, 400, QStringLiteral("parseError"), QStringLiteral("Parse Error"));
        metadata = doc.object();
    }
    const auto properties = appPropertiesOf(metadata);
    if (!properties)
        return driveError(res, 400, QStringLiteral("invalid"), QStringLiteral("Invalid Value"),
                          QStringLiteral("appProperties"), QStringLiteral("other"));
    // `-1` means the size is unknown. Multipart knows it from the media part; resumable takes it
    // from X-Upload-Content-Length if present.
    qint64 declared = media ? media->body.size() : -1;
    if (!media && req.has_header("X-Upload-Content-Length")) {
        bool ok = false;
        declared = q(req.get_header_value("X-Upload-Content-Length")).toLongLong(&ok);
        if (!ok || declared < 0)
            return driveError(res, 400, QStringLiteral("badRequest"),
                              QStringLiteral("Invalid X-Upload-Content-Length header"));
    }
    // The raw `fields` text is stored on the session, so the final PUT can answer with the mask
    // given here. `requestedFields` validates it now.
    const QString fields = q(req.get_param_value("fields"));
    const auto mask = requestedFields(req, res, fileFields);
    if (!mask)
        return;
    // MIME precedence is: metadata `mimeType`, then the media part's Content-Type (multipart) or
    // X-Upload-Content-Type (resumable), then `application/octet-stream`.
    QString mime = metadata.value(QStringLiteral("mimeType")).toString();
    if (mime.isEmpty())
        mime = media ? QString::fromUtf8(media->contentType) : q(req.get_header_value("X-Upload-Content-Type"));
    if (mime.isEmpty())
        mime = QStringLiteral("application/octet-stream");

    if (media) {
        File file;
        file.account = *account;
        file.name = metadata.value(QStringLiteral("name")).toString(QStringLiteral("Untitled"));
        file.mimeType = mime;
        file.appProperties = *properties;
        file.size = media->body.size();
        file.md5 = QString::fromLatin1(QCryptographicHash::hash(media->body, QCryptographicHash::Md5).toHex());
        // The lock covers parent checking, the quota check and insertion together, so no other
        // request can use the remaining quota in between.
        std::lock_guard lock(mutex);
        if (const auto unknown = checkParents(metadata.value(QStringLiteral("parents")), *account, &file.parents))
            return driveError(res, 404, QStringLiteral("notFound"), QStringLiteral("File not found: %1.").arg(*unknown),
                              QStringLiteral("fileId"), QStringLiteral("parameter"));
        // A zero-byte file is checked as one byte, so a full Drive refuses it too.
        if (quotaExceededLocked(*account, std::max<qint64>(file.size, 1), res))
            return;
        file.id = insertFile(file);
        keepContentLocked(file.id, media->body);
        const QJsonObject full = resource(file);
        // An empty mask answers with `defaultResource`; otherwise the mask picks fields from the
        // full resource.
        return answerJson(res, 200, mask->isEmpty() ? defaultResource(full) : mask->apply(full));
    }

    auto session = std::make_shared<UploadSession>();
    std::lock_guard lock(mutex);
    if (const auto unknown = checkParents(metadata.value(QStringLiteral("parents")), *account, &session->info.parents))
        return driveError(res, 404, QStringLiteral("notFound"), QStringLiteral("File not found: %1.").arg(*unknown),
                          QStringLiteral("fileId"), QStringLiteral("parameter"));
    // A full Drive refuses any new file; a file announced larger than what is left, too.
    if (quotaExceededLocked(*account, std::max<qint64>(declared, 1), res))
        return;
    session->account = *account;
    session->createdAtMs = clockMs();
    session->uploadId = QStringLiteral("ADPycd") + randomText(80);
    session->info.uri = sessionUri(session->uploadId);
    session->info.name = metadata.value(QStringLiteral("name")).toString(QStringLiteral("Untitled"));
    session->info.declaredSize = declared;
    // `info.declaredSize` keeps the announced size. `total` can later be set by a Content-Range
    // total, and it is what `handlePut` compares against.
    session->total = declared;
    session->mimeType = mime;
    session->fields = fields;
    session->appProperties = *properties;
    // The part file is created empty here. If it cannot be opened, `partPath` is cleared and the
    // session runs purely in memory.
    if (!options.dataDir.isEmpty()) {
        QDir().mkpath(options.dataDir + QStringLiteral("/uploads"));
        session->partPath = options.dataDir + QStringLiteral("/uploads/") + session->uploadId;
        QFile part(session->partPath);
        if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
            session->partPath.clear();
    }
    // The session becomes visible to `handlePut` only now. The 200 response has no body; the
    // client continues at the Location URI.
    sessions[session->uploadId] = session;
    res.status = 200;
    res.set_header("Location", s(session->info.uri));
    res.set_header("X-GUploader-UploadID", s(session->uploadId));
}

namespace {

struct ContentRange {
    qint64 first = -1; // -1 for "*": no bytes in this request
    qint64 last = -1;
    qint64 total = -1; // -1 for "*": not known yet
};

std::optional<ContentRange> parseContentRange(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^bytes (?:(\\d+)-(\\d+)|\\*)/(\\d+|\\*)$"));
    const auto match = shape.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    ContentRange range;
    if (match.capturedLength(1) > 0) {
        range.first = match.captured(1).toLongLong();
        range.last = match.captured(2).toLongLong();
        if (range.last < range.first)
            return std::nullopt;
    }
    if (match.captured(3) != QLatin1String("*"))
        range.total = match.captured(3).toLongLong();
    if (range.total >= 0 && range.last >= range.total)
        return std::nullopt;
    return range;
}

} // namespace

void DriveEmulator::Private::handlePut(const httplib::Request& req, httplib::Response& res,
                                       const httplib::ContentReader& reader) {
    // `discardBody` reads and drops the body. If the body did not arrive whole, it records the
    // request, breaks the connection and returns false, so callers must not write a response.
    const auto dropAfter = takeDrop(req);
    const auto discardBody = [&] {
        qint64 received = 0;
        const bool whole = readBody(
            req, reader, dropAfter, [](const char*, size_t) {}, &received);
        if (!whole) {
            record(req, 0);
            breakConnectionOf(req);
        }
        return whole;
    };
    // An injected failure still consumes the body before the prepared response replaces `res`.
    if (httplib::Response failure; injectedFailure(req, failure)) {
        if (discardBody()) {
            res.status = failure.status;
            res.headers = failure.headers;
            res.body = failure.body;
        }
        return;
    }
    std::shared_ptr<UploadSession> session;
    {
        std::lock_guard lock(mutex);
        // The `shared_ptr` copy keeps the session alive even if another request erases it from the
        // map.
        const auto it = sessions.find(q(req.get_param_value("upload_id")));
        if (it != sessions.end())
            session = it->second;
    }
    // `sessionLifetime` is in seconds and `createdAtMs` in milliseconds. An expired session is
    // erased and answered like an unknown id.
    if (session && sessionLifetime > 0 && clockMs() - session->createdAtMs >= sessionLifetime * 1000) {
        std::lock_guard lock(mutex);
        dropSessionLocked(session->uploadId);
        session.reset();
    }
    if (!session || !req.has_param("upload_id")) {
        if (discardBody())
            driveError(res, 404, QStringLiteral("notFound"), QStringLiteral("Not Found"));
        return;
    }
    // Serializes PUTs to one session. The global `mutex` is only ever taken inside this lock,
    // never the other way round.
    std::lock_guard sessionLock(session->mutex);
    // True only if the map still holds this exact session object, not merely one with the same id.
    const auto stillKnown = [&] {
        std::lock_guard lock(mutex);
        const auto it = sessions.find(session->uploadId);
        return it != sessions.end() && it->second == session;
    };
    // This request's `fields` parameter overrides the one stored at session start. An invalid mask
    // falls back to the default resource instead of an error.
    const auto answerCompleted = [&] {
        std::optional<File> file;
        {
            std::lock_guard lock(mutex);
            const auto it = fileIndex.find(session->info.fileId);
            if (it != fileIndex.end())
                file = fileList.at(it->second);
        }
        if (!file)
            return driveError(res, 404, QStringLiteral("notFound"), QStringLiteral("Not Found"));
        const QString fields = req.has_param("fields") ? q(req.get_param_value("fields")) : session->fields;
        const QJsonObject full = resource(*file);
        const auto mask = FieldMask::parse(fields);
        answerJson(res, 200, !mask || mask->isEmpty() ? defaultResource(full) : mask->apply(full));
    };
    const auto incomplete = [&] {
        // Clients that take 308 for a redirect ask for it in a 200.
        if (req.get_header_value("X-GUploader-No-308") == "yes") {
            res.status = 200;
            res.set_header("X-HTTP-Status-Code-Override", "308");
        } else {
            res.status = 308;
        }
        // Example: with 524288 bytes stored the header is `bytes=0-524287`. With nothing stored,
        // no Range header is sent.
        if (session->info.storedBytes > 0)
            res.set_header("Range", "bytes=0-" + std::to_string(session->info.storedBytes - 1));
        res.set_header("X-GUploader-UploadID", s(session->uploadId));
    };
    const auto badRequest = [&](const QString& message) {
        if (discardBody())
            driveError(res, 400, QStringLiteral("badRequest"), message);
    };

    // Without Content-Range the body is the whole file.
    const QString rangeText = q(req.get_header_value("Content-Range"));
    // `-1` marks a missing Content-Length.
    const qint64 contentLength =
        req.has_header("Content-Length") ? q(req.get_header_value("Content-Length")).toLongLong() : -1;
    std::optional<ContentRange> range;
    if (rangeText.isEmpty()) {
        if (contentLength < 0)
            return badRequest(QStringLiteral("Content-Length or Content-Range is required."));
        range = ContentRange{contentLength > 0 ? 0 : -1, contentLength - 1, contentLength};
    } else {
        range = parseContentRange(rangeText);
    }
    if (!range)
        return badRequest(QStringLiteral("Failed to parse Content-Range header."));
    // Once a file exists, any further PUT answers with that file after draining the body.
    if (!session->info.fileId.isEmpty()) {
        if (discardBody())
            answerCompleted();
        return;
    }
    // Both totals must be known for a mismatch to count; either side being `-1` skips the check.
    if (range->total >= 0 && session->total >= 0 && range->total != session->total)
        return badRequest(QStringLiteral("Request size mismatch: the upload was announced with %1 bytes, this request "
                                         "says %2.")
                              .arg(session->total)
                              .arg(range->total));

    // Builds the file from the session's accumulated state and records its id on the session,
    // which makes later PUTs answer with the file. The part file is moved into `files/<id>`. No
    // quota check happens here; each chunk was checked before it was stored.
    const auto finish = [&] {
        File file;
        file.name = session->info.name;
        file.mimeType = session->mimeType;
        file.parents = session->info.parents;
        file.size = session->info.storedBytes;
        file.md5 = session->md5.hex();
        file.appProperties = session->appProperties;
        file.account = session->account;
        std::lock_guard lock(mutex);
        file.id = insertFile(file);
        session->info.fileId = file.id;
        if (!session->partPath.isEmpty()) {
            QDir().mkpath(options.dataDir + QStringLiteral("/files"));
            QFile::rename(session->partPath, options.dataDir + QStringLiteral("/files/") + file.id);
            session->partPath.clear();
        }
    };

    if (range->first < 0) {
        // Status query, or the close of an upload whose size was unknown until now.
        if (!discardBody())
            return;
        if (range->total >= 0) {
            session->total = range->total;
            if (session->info.storedBytes == range->total) {
                finish();
                return answerCompleted();
            }
        }
        return incomplete();
    }

    // Example: `bytes 0-262143/...` gives length 262144.
    const qint64 length = range->last - range->first + 1;
    if (contentLength >= 0 && contentLength != length)
        return badRequest(
            QStringLiteral("Content-Length %1 does not match Content-Range %2.").arg(contentLength).arg(rangeText));
    // Any offset other than `storedBytes`, before or after it, is refused.
    if (range->first != session->info.storedBytes) {
        // Not where the stored bytes end: nothing of it is kept and the client learns the real offset.
        if (discardBody())
            incomplete();
        return;
    }
    // Example: a non-final chunk of 524288 bytes passes, while one of 300000 is rejected. The
    // final chunk may have any length.
    const bool final = range->total >= 0 && range->last + 1 == range->total;
    if (!final && length % chunkGranularity != 0)
        return badRequest(QStringLiteral("Invalid request. The number of bytes uploaded is required to be equal or "
                                         "greater than 262144, except for the final request (it's recommended to be "
                                         "the exact multiple of 262144). The received request contained %1 bytes, "
                                         "which does not meet this requirement.")
                              .arg(length));

    // The chunk that would carry the Drive past its quota is refused whole.
    {
        std::lock_guard lock(mutex);
        httplib::Response refusal;
        // The check uses the session's stored bytes plus this chunk, so the whole chunk is refused
        // even if part of it would fit.
        if (quotaExceededLocked(session->account, session->info.storedBytes + length, refusal)) {
            if (discardBody()) {
                res.status = refusal.status;
                res.body = refusal.body;
                res.headers = refusal.headers;
            }
            return;
        }
    }
    std::optional<qint64> keep;
    {
        std::lock_guard lock(mutex);
        // `keepOnly` is one-shot: this request consumes it. Example: with 100000 and a 262144-byte
        // chunk, only 100000 bytes are kept and the reply is 308 with the shorter Range.
        keep = std::exchange(keepOnly, std::nullopt);
    }
    const qint64 keepLimit = keep ? std::min(*keep, length) : length;
    // Works on a copy, so a failed request leaves the session's digest untouched until it is
    // written back below.
    Md5 md5 = session->md5;
    int fd = -1;
    if (!session->partPath.isEmpty()) {
        // Opened without `O_CREAT`, so a vanished part file just disables disk writes. Writing
        // starts at the stored offset, overwriting anything past it.
        fd = ::open(session->partPath.toLocal8Bit().constData(), O_WRONLY);
        if (fd >= 0)
            ::lseek(fd, session->info.storedBytes, SEEK_SET);
    }
    // Like Drive, a request the client breaks off keeps what arrived in whole granules; the rest is committed once
    // the body is complete.
    qint64 accepted = 0;
    qint64 kept = 0;
    std::string pending;
    const auto commit = [&](const char* data, qint64 size) {
        md5.add(data, size_t(size));
        // A short write stops disk mirroring for the rest of the request, while the digest and
        // `kept` still advance.
        if (fd >= 0 && ::write(fd, data, size_t(size)) != size) {
            ::close(fd);
            fd = -1;
        }
        kept += size;
    };
    qint64 received = 0;
    bool clientStopped = false;
    const bool whole = readBody(
        req, reader, dropAfter,
        [&](const char* data, size_t size) {
            // Bytes past `keepLimit` are read but ignored. `pending` holds accepted bytes, and
            // only whole granules are committed.
            const qint64 take = std::min<qint64>(qint64(size), keepLimit - accepted);
            if (take <= 0)
                return;
            accepted += take;
            pending.append(data, size_t(take));
            // Example: after 300000 pending bytes, 262144 are committed and 37856 stay pending.
            const qint64 granules = qint64(pending.size()) / chunkGranularity * chunkGranularity;
            if (granules > 0) {
                commit(pending.data(), granules);
                pending.erase(0, size_t(granules));
            }
        },
        &received, &clientStopped);
    const bool complete = whole && received == length;
    // Only a complete body commits the leftover that is smaller than one granule.
    if (complete)
        commit(pending.data(), qint64(pending.size()));
    // A client that broke off keeps its committed granules only if the session is still
    // registered.
    const bool keepGranules = clientStopped && stillKnown();
    if (fd >= 0) {
        // Bytes beyond what is committed are cut off again.
        const qint64 committed =
            complete || keepGranules ? session->info.storedBytes + kept : session->info.storedBytes;
        if (::ftruncate(fd, committed) != 0) {
            // The content on disk is a convenience for demos; the size and MD5 are kept in memory regardless.
        }
        ::close(fd);
    }
    if (keepGranules) {
        session->md5 = md5;
        session->info.storedBytes += kept;
    }
    if (!whole) {
        record(req, 0);
        breakConnectionOf(req);
        return;
    }
    // The body arrived whole but shorter or longer than the range said. Nothing is stored, and the
    // disk file was already cut back to `storedBytes`.
    if (received != length)
        return driveError(res, 400, QStringLiteral("badRequest"),
                          QStringLiteral("Received %1 bytes, Content-Range announced %2.").arg(received).arg(length));
    if (!stillKnown())
        return driveError(res, 404, QStringLiteral("notFound"), QStringLiteral("Not Found"));
    session->md5 = md5;
    session->info.storedBytes += kept;
    if (range->total >= 0)
        session->total = range->total;
    // With `keepOnly` in effect `kept` can be less than `length`, and then even a final chunk
    // leaves the upload incomplete.
    if (final && kept == length) {
        finish();
        return answerCompleted();
    }
    incomplete();
}
