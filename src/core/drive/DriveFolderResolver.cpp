#include "drive/DriveFolderResolver.h"

#include "common/NetworkError.h"
#include "drive/DriveRequestError.h"

#include <QJsonArray>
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

bool isBareFolderId(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9_-]{25,45}$"));
    return pattern.match(text).hasMatch();
}

// An optional sign, then decimal digits only; must fit a signed 64-bit value.
std::optional<qint64> parseDecimalSize(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = (text.startsWith(QLatin1Char('+')) ? text.mid(1) : text).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

DriveFolderResolver::DriveFolderResolver(DriveService service) : m_service(service) {}

QCoro::Task<QString> DriveFolderResolver::resolveTargetFolderId(QString setting, QString token) {
    const QString text = setting.trimmed();
    if (text.isEmpty() || text == defaultFolderName)
        co_return co_await getOrCreateFolder(defaultFolderName, std::nullopt, token);

    const QString marker = QStringLiteral("folders/");
    const qsizetype at = text.indexOf(marker);
    if (at >= 0) {
        const QString rest = text.mid(at + marker.size());
        static const QRegularExpression end(QStringLiteral("[?&/]"));
        const qsizetype stop = rest.indexOf(end);
        const QString id = stop < 0 ? rest : rest.left(stop);
        if (!id.isEmpty())
            co_return id;
    }
    if (isBareFolderId(text))
        co_return text;
    co_return co_await getOrCreateFolder(text, std::nullopt, token);
}

QCoro::Task<QString> DriveFolderResolver::getOrCreateFolder(QString name, std::optional<QString> parentId,
                                                            QString token) {
    const QString key = parentId.value_or(rootFolderId) + QLatin1Char('/') + name;
    if (const auto cached = m_folderIdCache.constFind(key); cached != m_folderIdCache.constEnd())
        co_return *cached;

    QString q = QStringLiteral("name = %1 and mimeType = %2 and trashed = false")
                    .arg(queryLiteral(name), queryLiteral(folderMimeType));
    if (parentId)
        q += QStringLiteral(" and %1 in parents").arg(queryLiteral(*parentId));
    QUrlQuery search;
    search.addQueryItem(QStringLiteral("q"), q);
    search.addQueryItem(QStringLiteral("fields"), QStringLiteral("files(id, name)"));
    const RetryPolicy::Request searchRequest = [this, search, token]() { return m_service.getFiles(search, token); };
    const DriveResponse found = co_await m_retry.send(searchRequest);
    const auto listed = found.statusCode == 200 ? found.jsonObject() : std::nullopt;
    // Only a readable answer says whether the folder exists; creating it on a failed search would make a second one.
    if (!listed || !listed->value(QStringLiteral("files")).isArray())
        throw DriveRequestError(DriveRequestError::Kind::folderNotFound, found.statusCode, found.bodyText());
    const QJsonArray files = listed->value(QStringLiteral("files")).toArray();
    if (!files.isEmpty()) {
        const QJsonValue id = files.first().toObject().value(QStringLiteral("id"));
        if (!id.isString())
            throw DriveRequestError(DriveRequestError::Kind::folderNotFound, found.statusCode, found.bodyText());
        m_folderIdCache.insert(key, id.toString());
        co_return id.toString();
    }

    QJsonObject metadata{{QStringLiteral("name"), name}, {QStringLiteral("mimeType"), folderMimeType}};
    if (parentId)
        metadata.insert(QStringLiteral("parents"), QJsonArray{*parentId});
    const RetryPolicy::Request createRequest = [this, metadata, token]() {
        return m_service.createFile(metadata, token);
    };
    const DriveResponse created = co_await m_retry.send(createRequest);
    if (created.statusCode == 200 || created.statusCode == 201) {
        if (const auto id = created.jsonString(QStringLiteral("id"))) {
            m_folderIdCache.insert(key, *id);
            co_return *id;
        }
    }
    // The file would otherwise land somewhere the user did not choose while the run reports it where it should be.
    throw DriveRequestError(DriveRequestError::Kind::folderNotCreated, created.statusCode, created.bodyText());
}

QCoro::Task<QHash<QString, qint64>> DriveFolderResolver::fetchCloudExistingFiles(QString folderId, QString token) {
    QHash<QString, qint64> result;
    QString pageToken;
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
            response = co_await m_retry.send(pageRequest);
        } catch (const NetworkError&) {
            // A listing only saves work: without it the run uploads instead of skipping.
            co_return result;
        }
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
    return table.value(extension.toLower(), QStringLiteral("application/octet-stream"));
}

QString DriveFolderResolver::dateFolderName(const QDateTime& creationDate) {
    return creationDate.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QString DriveFolderResolver::queryLiteral(const QString& value) {
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}
