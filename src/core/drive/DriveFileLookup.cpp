/*
 * Queries Drive's files endpoints for DriveFileInfo records. findByFingerprint and listFolder
 * build a q expression from quoted literals and hand it to search. search walks pages of up to
 * 1000 files until the token runs out, repeats, or the page cap is reached. getFile and trashFile
 * act on one id and treat a 404 as absent or already gone. pathOf climbs the parents through
 * getFile and caches each folder's name and parent in m_folders, so later calls on the same object
 * skip those requests. Every request goes through m_retry.
 */
#include "drive/DriveFileLookup.h"

#include "drive/DriveFolderResolver.h"
#include "drive/DriveRequestError.h"

#include <QJsonArray>
#include <QJsonObject>

const QString DriveFileLookup::fingerprintProperty = QStringLiteral("fingerprint");

namespace {

constexpr int pageSize = 1000;
// Guards against a server that keeps handing out page tokens.
constexpr int maximumPages = 1000;
// Guards against a cycle of parents.
constexpr int maximumDepth = 64;

// Marked noreturn so callers need no value after calling it.
[[noreturn]] void queryFailed(const DriveResponse& response) {
    throw DriveRequestError(DriveRequestError::Kind::fileQueryFailed, response.statusCode, response.bodyText());
}

} // namespace

DriveFileLookup::DriveFileLookup(DriveService service) : m_service(service) {}

// Both key and value go through queryLiteral, so a quote or backslash in the fingerprint cannot
// end the literal early; for example, ab'c becomes 'ab\'c'.
QString DriveFileLookup::fingerprintQuery(const QString& fingerprint) {
    return QStringLiteral("appProperties has { key=%1 and value=%2 } and trashed = false")
        .arg(DriveFolderResolver::queryLiteral(fingerprintProperty), DriveFolderResolver::queryLiteral(fingerprint));
}

QCoro::Task<QList<DriveFileInfo>> DriveFileLookup::findByFingerprint(QString fingerprint, QString token) {
    co_return co_await search(fingerprintQuery(fingerprint), token);
}

QCoro::Task<QList<DriveFileInfo>> DriveFileLookup::listFolder(QString folderId, QString token) {
    co_return co_await search(
        QStringLiteral("%1 in parents and trashed = false").arg(DriveFolderResolver::queryLiteral(folderId)), token);
}

QCoro::Task<QList<DriveFileInfo>> DriveFileLookup::search(QString q, QString token) {
    QList<DriveFileInfo> result;
    QString pageToken;
    // At most 1000 pages of 1000 files; reaching the cap returns what was gathered, with no error.
    for (int page = 0; page < maximumPages; ++page) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("q"), q);
        query.addQueryItem(QStringLiteral("fields"),
                           QStringLiteral("nextPageToken,files(%1)").arg(QLatin1String(DriveFileInfo::fields)));
        query.addQueryItem(QStringLiteral("pageSize"), QString::number(pageSize));
        if (!pageToken.isEmpty())
            query.addQueryItem(QStringLiteral("pageToken"), pageToken);
        // Capturing this means the lookup object must outlive the task. The query and token are
        // copied, so every retry sends the same page.
        const RetryPolicy::Request request = [this, query, token]() { return m_service.getFiles(query, token); };
        const DriveResponse response = co_await m_retry.send(request);
        const auto object = response.statusCode == 200 ? response.jsonObject() : std::nullopt;
        // A 200 without a files array counts as a failure, not as an empty page, so a truncated
        // answer is never read as no matches.
        if (!object || !object->value(QStringLiteral("files")).isArray())
            queryFailed(response);
        for (const QJsonValue& value : object->value(QStringLiteral("files")).toArray()) {
            // Entries without a string id are skipped silently.
            if (auto info = DriveFileInfo::fromJson(value.toObject()))
                result.append(std::move(*info));
        }
        const QString next = object->value(QStringLiteral("nextPageToken")).toString();
        // A repeated token would fetch the same page again, so it ends the walk just as an empty
        // token does.
        if (next.isEmpty() || next == pageToken)
            co_return result;
        pageToken = next;
    }
    co_return result;
}

QCoro::Task<std::optional<DriveFileInfo>> DriveFileLookup::getFile(QString fileId, QString token) {
    const RetryPolicy::Request request = [this, fileId, token]() {
        return m_service.getFile(fileId, QLatin1String(DriveFileInfo::fields), token);
    };
    const DriveResponse response = co_await m_retry.send(request);
    // Checked before the 200 test, so a 404 is the only failure that returns nothing instead of
    // throwing.
    if (response.statusCode == 404)
        co_return std::nullopt;
    const auto object = response.statusCode == 200 ? response.jsonObject() : std::nullopt;
    const auto info = object ? DriveFileInfo::fromJson(*object) : std::nullopt;
    if (!info)
        queryFailed(response);
    co_return info;
}

QCoro::Task<void> DriveFileLookup::trashFile(QString fileId, QString token) {
    const RetryPolicy::Request request = [this, fileId, token]() { return m_service.trashFile(fileId, token); };
    const DriveResponse response = co_await m_retry.send(request);
    // Any status other than 200 or 404 throws; a 404 means the file is already gone.
    if (response.statusCode != 200 && response.statusCode != 404)
        throw DriveRequestError(DriveRequestError::Kind::fileNotTrashed, response.statusCode, response.bodyText());
}

QCoro::Task<QString> DriveFileLookup::pathOf(DriveFileInfo file, QString token) {
    // Only the first parent of each item is followed, and each folder name is prepended on the way
    // up.
    QStringList names{file.name};
    QString parentId = file.parents.value(0);
    // For example, a.mp4 in Sub, which is in Top, which is at the top of My Drive: Sub and Top are
    // prepended, and the top has no parents and ends the walk, giving "Top/Sub/a.mp4". After 64
    // steps a parent cycle stops with the path gathered so far.
    for (int depth = 0; !parentId.isEmpty() && depth < maximumDepth; ++depth) {
        auto known = m_folders.constFind(parentId);
        // A cache miss costs one getFile, and a failed getFile throws out of pathOf rather than
        // returning a partial path.
        if (known == m_folders.constEnd()) {
            const std::optional<DriveFileInfo> folder = co_await getFile(parentId, token);
            // My Drive's top has no parents; a folder the app cannot see ends the path as well.
            if (!folder || folder->parents.isEmpty()) {
                // The stop is cached as a Folder with an empty name, so later paths end here
                // without another request.
                m_folders.insert(parentId, Folder{});
                break;
            }
            known = m_folders.insert(parentId, Folder{folder->name, folder->parents.first()});
        }
        // An empty name marks the top or a folder the app cannot see, and that folder is left out
        // of the path.
        if (known->name.isEmpty())
            break;
        names.prepend(known->name);
        parentId = known->parentId;
    }
    co_return names.join(QLatin1Char('/'));
}
