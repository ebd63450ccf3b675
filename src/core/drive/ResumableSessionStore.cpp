#include "drive/ResumableSessionStore.h"

#include <QCoreApplication>

#include "common/AppPaths.h"
#include "common/PrivateFile.h"
#include "common/SharedFileLock.h"
#include "drive/DriveFileLookup.h"
#include "drive/DriveFolderResolver.h"
#include "drive/DriveRequestError.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QtConcurrent>

namespace {

using RecordMap = QHash<QString, ResumableSessionRecord>;

// Serialises the read-modify-write of the session file between thread-pool jobs.
QMutex& fileMutex() {
    static QMutex mutex;
    return mutex;
}

struct LoadedSessions {
    RecordMap records;
    bool unreadable = false; // the file exists but could not be decoded
};

LoadedSessions readSessions(const QString& path) {
    LoadedSessions loaded;
    QFile file(path);
    if (!file.exists())
        return loaded;
    loaded.unreadable = true;
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return loaded;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return loaded;
    const QJsonObject object = document.object();
    RecordMap records;
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto record = ResumableSessionRecord::fromJson(it.value());
        if (!record)
            return loaded;
        records.insert(it.key(), *record);
    }
    loaded.records = std::move(records);
    loaded.unreadable = false;
    return loaded;
}

// Write errors are ignored: the session still serves the current upload, it just cannot be resumed later.
void writeSessions(const QString& path, const LoadedSessions& loaded) {
    // An unreadable file is kept for the user to look at instead of being overwritten.
    if (loaded.unreadable)
        PrivateFile::setAside(path);
    QJsonObject object;
    for (auto it = loaded.records.begin(); it != loaded.records.end(); ++it)
        object.insert(it.key(), it.value().toJson());
    // Anyone holding a session URI can write into the session: owner only, from the first byte.
    PrivateFile::writeAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Thread-pool jobs are started outside co_await expressions: g++ 12 mishandles lambda captures inside them.
QFuture<RecordMap> loadInPool(const QString& path) {
    return QtConcurrent::run([path] {
        QMutexLocker lock(&fileMutex());
        return readSessions(path).records;
    });
}

// Each change is applied to the file as it stands under the folder's lock, never to a copy read earlier, so a
// record saved or removed by another process in between is kept (or stays removed).
QFuture<void> changeInPool(const QString& path, std::function<bool(RecordMap&)> change) {
    return QtConcurrent::run([path, change = std::move(change)] {
        QMutexLocker lock(&fileMutex());
        SharedFileLock shared = SharedFileLock::forFile(path);
        if (!shared.lock())
            return;
        LoadedSessions loaded = readSessions(path);
        if (change(loaded.records))
            writeSessions(path, loaded);
    });
}

std::optional<QUrl> sessionUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    return url;
}

// The number after the last "-" of a Range header ("bytes=0-524287"), if it is one.
std::optional<qint64> lastByteHeld(const QByteArray& range) {
    const QList<QByteArray> pieces = range.split('-');
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        if (it->isEmpty())
            continue;
        bool ok = false;
        const qint64 value = it->trimmed().toLongLong(&ok);
        if (ok && value >= 0 && !it->trimmed().startsWith('+'))
            return value;
        return std::nullopt;
    }
    return std::nullopt;
}

QString utf8OrUnknown(const QByteArray& body) {
    const QString text = DriveResponse{0, body, {}}.bodyText();
    return text.isEmpty() && !body.isEmpty() ? QCoreApplication::translate("ResumableSessionStore", "unknown answer")
                                             : text;
}

} // namespace

ResumableSessionStore::ResumableSessionStore(DriveService service, QString filePath)
    : m_service(service), m_filePath(std::move(filePath)), m_clock([] { return QDateTime::currentDateTimeUtc(); }) {}

void ResumableSessionStore::setClock(std::function<QDateTime()> clock) {
    m_clock = std::move(clock);
}

QString ResumableSessionStore::resumableSessionsURL() const {
    return m_filePath.isEmpty() ? AppPaths::fileInApplicationFolder(QStringLiteral("resumable_sessions.json"))
                                : m_filePath;
}

QCoro::Task<QHash<QString, ResumableSessionRecord>> ResumableSessionStore::loadResumableSessions() const {
    QFuture<RecordMap> future = loadInPool(resumableSessionsURL());
    co_return co_await future;
}

QCoro::Task<> ResumableSessionStore::saveResumableSession(ResumableSessionRecord record) {
    QFuture<void> future = changeInPool(resumableSessionsURL(), [record](RecordMap& records) {
        records.insert(record.filePath, record);
        return true;
    });
    co_await future;
}

QCoro::Task<> ResumableSessionStore::removeResumableSession(QString filePath) {
    QFuture<void> future =
        changeInPool(resumableSessionsURL(), [filePath](RecordMap& records) { return records.remove(filePath) > 0; });
    co_await future;
}

QCoro::Task<> ResumableSessionStore::removeResumableSessions(QStringList filePaths) {
    QFuture<void> future = changeInPool(resumableSessionsURL(), [filePaths](RecordMap& records) {
        bool removed = false;
        for (const QString& path : filePaths)
            removed = records.remove(path) > 0 || removed;
        return removed;
    });
    co_await future;
}

QCoro::Task<> ResumableSessionStore::markCompleted(QString filePath, QString fileId, QString md5Checksum) {
    QFuture<void> future = changeInPool(resumableSessionsURL(), [filePath, fileId, md5Checksum](RecordMap& records) {
        const auto found = records.find(filePath);
        if (found == records.end())
            return false;
        found->completedFileId = fileId;
        found->completedMd5Checksum = md5Checksum;
        return true;
    });
    co_await future;
}

bool ResumableSessionStore::isReusable(const ResumableSessionRecord& record, qint64 fileSize,
                                       const QString& fingerprint, const QString& parentFolderId) const {
    // A finished session takes no more bytes; a file asked for again after one needs a new upload.
    if (record.isCompleted() || record.fileSize != fileSize || record.destinationFolderId != parentFolderId)
        return false;
    // Another file at the same path and size must never be appended to this session.
    if (record.fingerprint.isEmpty() || record.fingerprint != fingerprint)
        return false;
    if (!record.createdAt.isValid() || record.createdAt.secsTo(m_clock()) >= maximumSessionAgeSeconds)
        return false;
    return sessionUrl(record.sessionURIString).has_value();
}

QCoro::Task<SessionAndOffset> ResumableSessionStore::obtainSessionAndOffset(QString filePath, QString filename,
                                                                            qint64 fileSize, QString fingerprint,
                                                                            QString parentFolderId, QString token) {
    const RecordMap records = co_await loadResumableSessions();
    const auto found = records.constFind(filePath);
    if (found == records.constEnd() || !isReusable(*found, fileSize, fingerprint, parentFolderId))
        co_return co_await createSession(filePath, filename, fileSize, fingerprint, parentFolderId, token);

    const ResumableSessionRecord record = *found;
    const QUrl uri = *sessionUrl(record.sessionURIString);
    const RetryPolicy::Request query = [this, uri, size = record.fileSize]() {
        return m_service.querySessionStatus(uri, size);
    };
    // A transport failure left after the retries is passed on: the record stays for the next attempt.
    const DriveResponse answer = co_await m_retry.send(query);

    if (answer.statusCode == 308) {
        SessionAndOffset result{uri, 0, std::nullopt, {}, std::nullopt};
        if (answer.hasHeader("Range")) {
            const auto last = lastByteHeld(answer.header("Range"));
            // Holding more than the file has means the session is not this file's; the new record replaces it.
            if (last && *last >= record.fileSize)
                co_return co_await createSession(filePath, filename, fileSize, fingerprint, parentFolderId, token);
            if (last)
                result.startOffset = *last + 1;
        }
        co_return result;
    }
    if (RetryPolicy::isTransient(answer))
        throw DriveRequestError(DriveRequestError::Kind::sessionQueryFailed, answer.statusCode,
                                utf8OrUnknown(answer.body));

    if (answer.statusCode == 200 || answer.statusCode == 201) {
        if (const auto object = answer.jsonObject(); object && object->value(QStringLiteral("id")).isString()) {
            SessionAndOffset result{
                uri, record.fileSize, object->value(QStringLiteral("id")).toString(), {}, std::nullopt};
            result.finishedMd5Checksum = object->value(QStringLiteral("md5Checksum")).toString();
            const QJsonValue size = object->value(QStringLiteral("size"));
            bool ok = false;
            const qint64 bytes = size.toString().toLongLong(&ok);
            if (size.isString() && ok)
                result.finishedSize = bytes;
            co_return result;
        }
    }
    // Drive forgot the session: nothing of it can be used again.
    if (answer.statusCode == 404 || answer.statusCode == 410)
        co_await removeResumableSession(filePath);
    // Any other answer keeps the record until the new session's record replaces it.
    co_return co_await createSession(filePath, filename, fileSize, fingerprint, parentFolderId, token);
}

QCoro::Task<DriveResponse> ResumableSessionStore::startSession(QString filename, qint64 fileSize, QString fingerprint,
                                                               QString parentFolderId, QString token) {
    QJsonObject metadata{{QStringLiteral("name"), filename}, {QStringLiteral("parents"), QJsonArray{parentFolderId}}};
    // The fingerprint travels with the file, so another computer (or a new ledger) can find it by content.
    if (!fingerprint.isEmpty())
        metadata.insert(QStringLiteral("appProperties"),
                        QJsonObject{{DriveFileLookup::fingerprintProperty, fingerprint}});
    const QString contentType = DriveFolderResolver::mimeType(QFileInfo(filename).suffix());
    const RetryPolicy::Request start = [this, metadata, contentType, fileSize, token]() {
        return m_service.startResumableSession(metadata, contentType, fileSize, token);
    };
    co_return co_await m_retry.send(start);
}

bool ResumableSessionStore::isUsable(const OpenedAhead& opened, qint64 fileSize, const QString& fingerprint,
                                     const QString& parentFolderId) const {
    return opened.fileSize == fileSize && opened.fingerprint == fingerprint &&
           opened.parentFolderId == parentFolderId && opened.openedAt.secsTo(m_clock()) < openedAheadSeconds;
}

QCoro::Task<void> ResumableSessionStore::openAhead(QString filePath, QString filename, qint64 fileSize,
                                                   QString fingerprint, QString parentFolderId, QString token) {
    if (const auto opened = m_openedAhead.constFind(filePath);
        opened != m_openedAhead.constEnd() && isUsable(*opened, fileSize, fingerprint, parentFolderId))
        co_return;
    try {
        const RecordMap records = co_await loadResumableSessions();
        if (const auto found = records.constFind(filePath);
            found != records.constEnd() && isReusable(*found, fileSize, fingerprint, parentFolderId))
            co_return;
        const DriveResponse answer = co_await startSession(filename, fileSize, fingerprint, parentFolderId, token);
        const QString location = QString::fromUtf8(answer.header("Location"));
        if (answer.statusCode != 200 || !sessionUrl(location))
            co_return;
        m_openedAhead.insert(filePath, OpenedAhead{location, fileSize, fingerprint, parentFolderId, m_clock()});
    } catch (...) {
        // Nothing opened: the file's turn opens its session itself and meets the failure there.
    }
}

QCoro::Task<SessionAndOffset> ResumableSessionStore::createSession(QString filePath, QString filename, qint64 fileSize,
                                                                   QString fingerprint, QString parentFolderId,
                                                                   QString token) {
    QString location;
    const std::optional<OpenedAhead> ahead =
        m_openedAhead.contains(filePath) ? std::optional(m_openedAhead.take(filePath)) : std::nullopt;
    if (ahead && isUsable(*ahead, fileSize, fingerprint, parentFolderId)) {
        location = ahead->sessionURIString;
    } else {
        const DriveResponse answer = co_await startSession(filename, fileSize, fingerprint, parentFolderId, token);
        if (answer.statusCode != 200 || !sessionUrl(QString::fromUtf8(answer.header("Location"))))
            throw DriveRequestError(DriveRequestError::Kind::sessionNotCreated, answer.statusCode,
                                    utf8OrUnknown(answer.body));
        location = QString::fromUtf8(answer.header("Location"));
    }
    const QUrl uri = *sessionUrl(location);

    ResumableSessionRecord record;
    record.filePath = filePath;
    record.fileSize = fileSize;
    record.sessionURIString = location;
    record.destinationFolderId = parentFolderId;
    record.createdAt = m_clock();
    record.fingerprint = fingerprint;
    co_await saveResumableSession(record);
    co_return SessionAndOffset{uri, 0, std::nullopt, {}, std::nullopt};
}
