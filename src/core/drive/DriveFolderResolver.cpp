/*
 * Turns the folder setting into a Drive folder id and lists what a folder already holds. A setting
 * is a folder link, a bare id, or a folder name. resolveTargetFolderId checks ids with checkFolder
 * and finds or creates names with getOrCreateFolder. On a retried create, getOrCreateFolder
 * searches again through createUnlessFound, so a lost answer does not leave two folders. Resolved
 * ids stay in m_folderIdCache for the object's life. fetchCloudExistingFiles returns what it has
 * on any failure, while the folder paths throw DriveRequestError.
 */
#include "drive/DriveFolderResolver.h"

#include "common/NetworkError.h"
#include "drive/DriveRequestError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

const QString DriveFolderResolver::defaultFolderName = QStringLiteral("DJI_Media");
const QString DriveFolderResolver::rootFolderId = QStringLiteral("root");
const QString DriveFolderResolver::folderMimeType = QStringLiteral("application/vnd.google-apps.folder");

namespace {

constexpr int listingPageSize = 1000;
// Guards against a server that keeps handing out page tokens; 1,000 pages are a million files.
constexpr int maximumListingPages = 1000;

// An optional sign, then decimal digits only; must fit a signed 64-bit value.
std::optional<qint64> parseDecimalSize(const QString& text) {
    // The pattern rejects spaces and a sign with no digits. toLongLong then fails on overflow, so
    // "+12" gives 12 and a 20-digit value gives nothing.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = (text.startsWith(QLatin1Char('+')) ? text.mid(1) : text).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

DriveFolderResolver::DriveFolderResolver(DriveService service) : m_service(service) {}

bool DriveFolderResolver::isBareFolderId(const QString& text) {
    // 25 to 45 letters, digits, '_' or '-'; an ordinary folder name can pass this test too.
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9_-]{25,45}$"));
    return pattern.match(text).hasMatch();
}

// Takes the text after the first "folders/" up to the next '?', '&' or '/'; for example,
// "drive/folders/abc?usp=sharing" gives "abc", and text ending at "folders/" gives nothing.
std::optional<QString> DriveFolderResolver::linkedFolderId(const QString& text) {
    const QString marker = QStringLiteral("folders/");
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    const QString rest = text.mid(at + marker.size());
    static const QRegularExpression end(QStringLiteral("[?&/]"));
    const qsizetype stop = rest.indexOf(end);
    const QString id = stop < 0 ? rest : rest.left(stop);
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

QCoro::Task<DriveFolderResolver::FolderCheck> DriveFolderResolver::checkFolder(QString folderId, QString token) {
    const RetryPolicy::Request request = [this, folderId, token]() {
        return m_service.getFile(folderId, QStringLiteral("id,mimeType,trashed"), token);
    };
    const DriveResponse answer = co_await m_retry.send(request);
    // A 404 and a trashed item both count as notFound; any other non-200 status or an unreadable
    // body throws.
    if (answer.statusCode == 404)
        co_return FolderCheck::notFound;
    const std::optional<QJsonObject> file = answer.statusCode == 200 ? answer.jsonObject() : std::nullopt;
    if (!file)
        throw DriveRequestError(DriveRequestError::Kind::fileQueryFailed, answer.statusCode, answer.bodyText());
    if (file->value(QStringLiteral("trashed")).toBool())
        co_return FolderCheck::notFound;
    // An item that exists but is not a folder is reported as notAFolder rather than notFound.
    if (file->value(QStringLiteral("mimeType")).toString() != folderMimeType)
        co_return FolderCheck::notAFolder;
    co_return FolderCheck::reachable;
}

QCoro::Task<std::optional<DriveFolderResolver::FolderCheck>> DriveFolderResolver::problemWithSetting(QString setting,
                                                                                                     QString token) {
    const QString text = setting.trimmed();
    const std::optional<QString> linked = linkedFolderId(text);
    if (!linked && !isBareFolderId(text))
        co_return std::nullopt;
    // A local resolver with the default service and policy does the check, so no cache of this
    // object is filled.
    DriveFolderResolver resolver;
    FolderCheck check = FolderCheck::reachable;
    try {
        check = co_await resolver.checkFolder(linked.value_or(text), token);
    } catch (const TidemarkError&) {
        co_return std::nullopt;
    }
    // Only a link gives a problem. A bare id that is not reachable gives nothing, because
    // resolveTargetFolderId then takes it as a folder name.
    if (check == FolderCheck::reachable || !linked)
        co_return std::nullopt;
    co_return check;
}

QCoro::Task<QString> DriveFolderResolver::resolveTargetFolderId(QString setting, QString token) {
    const QString text = setting.trimmed();
    // An empty setting falls back to the default folder name, searched without a parent.
    if (text.isEmpty() || text == defaultFolderName)
        co_return co_await getOrCreateFolder(defaultFolderName, std::nullopt, token);

    const std::optional<QString> linked = linkedFolderId(text);
    if (!linked && !isBareFolderId(text))
        co_return co_await getOrCreateFolder(text, std::nullopt, token);
    const QString id = linked.value_or(text);
    // The "checked/" prefix keeps verified ids apart from the name keys, which start with a parent
    // id and '/'.
    const QString key = QStringLiteral("checked/") + id;
    if (m_folderIdCache.contains(key))
        co_return id;
    const FolderCheck check = co_await checkFolder(id, token);
    if (check == FolderCheck::reachable) {
        m_folderIdCache.insert(key, id);
        co_return id;
    }
    // A name that only looks like an ID (Osmo_Pocket_3_Footage_2024) is the name of a folder.
    if (!linked)
        co_return co_await getOrCreateFolder(text, std::nullopt, token);
    // Uploading elsewhere than the folder the user named would hide the footage: the run stops and says why.
    throw DriveRequestError(DriveRequestError::Kind::folderNotReachable, 404, text);
}

QCoro::Task<QString> DriveFolderResolver::getOrCreateFolder(QString name, std::optional<QString> parentId,
                                                            QString token) {
    // The key is the parent id, or "root" when there is none, then '/' and the name; for example,
    // "root/DJI_Media".
    const QString key = parentId.value_or(rootFolderId) + QLatin1Char('/') + name;
    if (const auto cached = m_folderIdCache.constFind(key); cached != m_folderIdCache.constEnd())
        co_return *cached;

    // Without a parentId the query has no parent clause, so any non-trashed folder of that name
    // that the app can see matches.
    QString q = QStringLiteral("name = %1 and mimeType = %2 and trashed = false")
                    .arg(queryLiteral(name), queryLiteral(folderMimeType));
    if (parentId)
        q += QStringLiteral(" and %1 in parents").arg(queryLiteral(*parentId));
    QUrlQuery search;
    search.addQueryItem(QStringLiteral("q"), q);
    search.addQueryItem(QStringLiteral("fields"), QStringLiteral("files(id, name)"));
    const RetryPolicy::Request searchRequest = [this, search, token]() { return m_service.getFiles(search, token); };
    const DriveResponse found = co_await m_retry.send(searchRequest);
    // firstFolderId gives three cases: nothing for a failed answer, which throws; an empty string
    // for no match, which goes on to create; and an id, which is cached and returned. When several
    // folders match, the first one listed wins.
    if (const std::optional<QString> id = firstFolderId(found)) {
        if (!id->isEmpty()) {
            m_folderIdCache.insert(key, *id);
            co_return *id;
        }
    } else {
        // Only a readable answer says whether the folder exists; creating it on a failed search would make a second.
        throw DriveRequestError(DriveRequestError::Kind::folderNotFound, found.statusCode, found.bodyText());
    }

    // The optional hook is awaited before each creation, and only after a search has found
    // nothing.
    if (m_creationGate)
        co_await m_creationGate();
    QJsonObject metadata{{QStringLiteral("name"), name}, {QStringLiteral("mimeType"), folderMimeType}};
    if (parentId)
        metadata.insert(QStringLiteral("parents"), QJsonArray{*parentId});
    // tries is shared by every copy of the lambda, so the first call creates directly and each
    // later retry looks first.
    auto tries = std::make_shared<int>(0);
    const RetryPolicy::Request createRequest = [this, metadata, search, token, tries]() {
        return createUnlessFound(metadata, search, token, (*tries)++ > 0);
    };
    const DriveResponse created = co_await m_retry.send(createRequest);
    // Either a real create or createUnlessFound's rewritten search answer ends here, and both are
    // cached under the same key.
    if (created.statusCode == 200 || created.statusCode == 201) {
        if (const auto id = created.jsonString(QStringLiteral("id"))) {
            m_folderIdCache.insert(key, *id);
            co_return *id;
        }
    }
    // The file would otherwise land somewhere the user did not choose while the run reports it where it should be.
    throw DriveRequestError(DriveRequestError::Kind::folderNotCreated, created.statusCode, created.bodyText());
}

QCoro::Task<DriveResponse> DriveFolderResolver::createUnlessFound(QJsonObject metadata, QUrlQuery search, QString token,
                                                                  bool retry) {
    if (retry) {
        // The try before may have created the folder though its answer was lost: look before making another.
        DriveResponse found = co_await m_service.getFiles(search, token);
        const std::optional<QString> id = firstFolderId(found);
        if (!id)
            co_return found; // the policy decides whether to try again
        if (!id->isEmpty()) {
            // The found id is rewritten as a creation-style body so that getOrCreateFolder reads
            // it with jsonString("id"), as it does after a real create; the status stays 200.
            found.body = QJsonDocument(QJsonObject{{QStringLiteral("id"), *id}}).toJson(QJsonDocument::Compact);
            co_return found;
        }
    }
    // Reached on the first try, or when the new search finds no folder.
    co_return co_await m_service.createFile(metadata, token);
}

std::optional<QString> DriveFolderResolver::firstFolderId(const DriveResponse& found) {
    // Returns nothing for a failed or unreadable answer, an empty string when no file matches, and
    // otherwise the first file's id; a first entry without a string id counts as a failure.
    const auto listed = found.statusCode == 200 ? found.jsonObject() : std::nullopt;
    if (!listed || !listed->value(QStringLiteral("files")).isArray())
        return std::nullopt;
    const QJsonArray files = listed->value(QStringLiteral("files")).toArray();
    if (files.isEmpty())
        return QString();
    const QJsonValue id = files.first().toObject().value(QStringLiteral("id"));
    return id.isString() && !id.toString().isEmpty() ? std::optional<QString>(id.toString()) : std::nullopt;
}

QCoro::Task<QHash<QString, qint64>> DriveFolderResolver::fetchCloudExistingFiles(QString folderId, QString token) {
    QHash<QString, qint64> result;
    QString pageToken;
    // The page cap ends the walk quietly, returning what has been gathered.
    for (int page = 0; page < maximumListingPages; ++page) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("q"),
                           QStringLiteral("%1 in parents and trashed = false").arg(queryLiteral(folderId)));
        // Drive returns only the fields named, so the page token has to be asked for.
        query.addQueryItem(QStringLiteral("fields"), QStringLiteral("nextPageToken,files(id, name, size)"));
        query.addQueryItem(QStringLiteral("pageSize"), QString::number(listingPageSize));
        if (!pageToken.isEmpty())
            query.addQueryItem(QStringLiteral("pageToken"), pageToken);

        DriveResponse response;
        const RetryPolicy::Request pageRequest = [this, query, token]() { return m_service.getFiles(query, token); };
        try {
            // Only NetworkError is caught here; any other exception from the policy propagates.
            response = co_await m_retry.send(pageRequest);
        } catch (const NetworkError&) {
            // A listing only saves work: without it the run uploads instead of skipping.
            co_return result;
        }
        // A failing page after earlier pages returns a partial map that holds only the files
        // listed so far.
        if (response.statusCode != 200)
            co_return result;
        const auto object = response.jsonObject();
        if (!object || !object->value(QStringLiteral("files")).isArray())
            co_return result;
        const QJsonArray files = object->value(QStringLiteral("files")).toArray();
        for (const QJsonValue& value : files) {
            const QJsonObject file = value.toObject();
            const QJsonValue name = file.value(QStringLiteral("name"));
            const QJsonValue size = file.value(QStringLiteral("size"));
            if (!name.isString() || !size.isString())
                continue; // Google documents and folders have no size
            // The map is keyed by name, so when two files share a name only the later one's size
            // is kept. A signed size such as "-1" is accepted as it stands.
            if (const auto bytes = parseDecimalSize(size.toString()))
                result.insert(name.toString(), *bytes);
        }
        const QJsonValue next = object->value(QStringLiteral("nextPageToken"));
        if (!next.isString() || next.toString().isEmpty() || next.toString() == pageToken)
            co_return result;
        pageToken = next.toString();
    }
    co_return result;
}

QString DriveFolderResolver::mimeType(const QString& extension) {
    static const QHash<QString, QString> table{
        {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("osv"), QStringLiteral("video/mp4")},
        {QStringLiteral("mov"), QStringLiteral("video/quicktime")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("dng"), QStringLiteral("image/x-adobe-dng")},
        {QStringLiteral("wav"), QStringLiteral("audio/wav")},
        {QStringLiteral("srt"), QStringLiteral("text/plain")},
    };
    // The lookup ignores case, but the keys carry no dot, so ".mp4" falls back to
    // application/octet-stream like any extension not listed.
    return table.value(extension.toLower(), QStringLiteral("application/octet-stream"));
}

QString DriveFolderResolver::dateFolderName(const QDateTime& creationDate) {
    // Uses the local time zone, so a time near midnight can fall on another day than in UTC; for
    // example, 23:30 UTC is the next day at UTC+1.
    return creationDate.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QString DriveFolderResolver::queryLiteral(const QString& value) {
    QString escaped = value;
    // Backslashes are doubled before quotes are escaped, because in the other order the backslash
    // added for a quote would be doubled again; for example, a\b'c becomes 'a\\b\'c'.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}
