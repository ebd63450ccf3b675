#include "DriveEmulatorPrivate.h"
#include "EmulatorHttp.h"

#include "DriveQuery.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

using namespace emulator;

namespace {

const QStringList fileFields{
    QStringLiteral("kind"),         QStringLiteral("id"),           QStringLiteral("name"),
    QStringLiteral("mimeType"),     QStringLiteral("parents"),      QStringLiteral("size"),
    QStringLiteral("md5Checksum"),  QStringLiteral("trashed"),      QStringLiteral("createdTime"),
    QStringLiteral("modifiedTime"), QStringLiteral("appProperties")};
const QStringList listFields{QStringLiteral("kind"), QStringLiteral("nextPageToken"),
                             QStringLiteral("incompleteSearch"), QStringLiteral("files")};

} // namespace

QString DriveEmulator::Private::resolveParent(const QString& id) const {
    return id == QLatin1String("root") ? DriveEmulator::rootFolderId() : id;
}

// Every parent must be a known folder; the unknown one is returned.
std::optional<QString> DriveEmulator::Private::checkParents(const QJsonValue& parents, QStringList* resolved) const {
    resolved->clear();
    if (parents.isUndefined() || parents.isNull()) {
        resolved->append(DriveEmulator::rootFolderId());
        return std::nullopt;
    }
    for (const QJsonValue& value : parents.toArray()) {
        const QString id = resolveParent(value.toString());
        if (id != DriveEmulator::rootFolderId()) {
            const auto it = fileIndex.find(id);
            if (it == fileIndex.end() || !fileList.at(it->second).isFolder())
                return value.toString();
        }
        resolved->append(id);
    }
    if (resolved->isEmpty())
        resolved->append(DriveEmulator::rootFolderId());
    return std::nullopt;
}

QString DriveEmulator::Private::insertFile(File file) {
    if (file.id.isEmpty())
        file.id = QStringLiteral("1") + randomText(32);
    fileIndex[file.id] = fileList.size();
    fileList.append(file);
    return file.id;
}

QJsonObject DriveEmulator::Private::resource(const File& file) const {
    QJsonObject object{{QStringLiteral("kind"), QStringLiteral("drive#file")},
                       {QStringLiteral("id"), file.id},
                       {QStringLiteral("name"), file.name},
                       {QStringLiteral("mimeType"), file.mimeType},
                       {QStringLiteral("parents"), QJsonArray::fromStringList(file.parents)},
                       {QStringLiteral("trashed"), file.trashed}};
    if (!file.isFolder()) {
        object.insert(QStringLiteral("size"), QString::number(file.size));
        object.insert(QStringLiteral("md5Checksum"), file.md5);
    }
    // Drive leaves the member out of a file that has none.
    if (!file.appProperties.isEmpty()) {
        QJsonObject properties;
        for (auto it = file.appProperties.cbegin(); it != file.appProperties.cend(); ++it)
            properties.insert(it.key(), it.value());
        object.insert(QStringLiteral("appProperties"), properties);
    }
    return object;
}

std::optional<QMap<QString, QString>> DriveEmulator::Private::appPropertiesOf(const QJsonObject& metadata) {
    QMap<QString, QString> result;
    const QJsonValue value = metadata.value(QStringLiteral("appProperties"));
    if (value.isUndefined() || value.isNull())
        return result;
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isNull())
            continue; // null removes a key in an update; in a creation it sets nothing
        if (!it.value().isString() || it.key().isEmpty())
            return std::nullopt;
        result.insert(it.key(), it.value().toString());
    }
    return result;
}

DriveEmulator::File* DriveEmulator::Private::findLocked(const QString& id) {
    const auto it = fileIndex.find(id);
    return it == fileIndex.end() ? nullptr : &fileList[it->second];
}

std::optional<FieldMask> DriveEmulator::Private::readFileRequest(const httplib::Request& req, httplib::Response& res,
                                                                 const std::string& body, QJsonObject* metadata) const {
    if (metadata && !body.empty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(body));
        if (!doc.isObject()) {
            driveError(res, 400, QStringLiteral("parseError"), QStringLiteral("Parse Error"));
            return std::nullopt;
        }
        *metadata = doc.object();
    }
    QString why;
    const auto mask = FieldMask::parse(q(req.get_param_value("fields")), &why);
    if (!mask) {
        driveError(res, 400, QStringLiteral("invalidParameter"), why, QStringLiteral("fields"),
                   QStringLiteral("parameter"));
        return std::nullopt;
    }
    if (!validFileFields(*mask, res))
        return std::nullopt;
    return mask;
}

bool DriveEmulator::Private::validFileFields(const FieldMask& mask, httplib::Response& res) const {
    const QString unknown = mask.firstUnknown(fileFields);
    if (unknown.isEmpty())
        return true;
    const QString message = QStringLiteral("Invalid field selection %1").arg(unknown);
    driveError(res, 400, QStringLiteral("invalidParameter"), message, QStringLiteral("fields"),
               QStringLiteral("parameter"));
    return false;
}

void DriveEmulator::Private::handleList(const httplib::Request& req, httplib::Response& res) {
    if (!authorized(req, res))
        return;
    const QString text = q(req.get_param_value("q"));
    QString why;
    const auto query = DriveQuery::parse(text, &why);
    if (!query)
        return driveError(res, 400, QStringLiteral("invalid"), QStringLiteral("Invalid Value"), QStringLiteral("q"),
                          QStringLiteral("parameter"));
    int pageSize = 100;
    if (req.has_param("pageSize")) {
        bool ok = false;
        pageSize = q(req.get_param_value("pageSize")).toInt(&ok);
        if (!ok || pageSize < 1 || pageSize > 1000)
            return driveError(res, 400, QStringLiteral("invalid"),
                              QStringLiteral("Invalid value '%1'. Values must be within the range: [1, 1000]")
                                  .arg(q(req.get_param_value("pageSize"))),
                              QStringLiteral("pageSize"), QStringLiteral("parameter"));
    }
    const auto mask = FieldMask::parse(q(req.get_param_value("fields")), &why);
    if (!mask)
        return driveError(res, 400, QStringLiteral("invalidParameter"), why, QStringLiteral("fields"),
                          QStringLiteral("parameter"));
    const QString unknown = mask->firstUnknown(listFields);
    if (!unknown.isEmpty())
        return driveError(res, 400, QStringLiteral("invalidParameter"),
                          QStringLiteral("Invalid field selection %1").arg(unknown), QStringLiteral("fields"),
                          QStringLiteral("parameter"));
    const FieldMask filesMask = mask->child(QStringLiteral("files"));
    if (!validFileFields(filesMask, res))
        return;

    std::lock_guard lock(mutex);
    qsizetype offset = 0;
    if (req.has_param("pageToken")) {
        const auto it = pageTokens.find(q(req.get_param_value("pageToken")));
        if (it == pageTokens.end() || it->second.first != text)
            return driveError(res, 400, QStringLiteral("invalid"), QStringLiteral("Invalid Value"),
                              QStringLiteral("pageToken"), QStringLiteral("parameter"));
        offset = it->second.second;
    }
    // "root" in a parents clause stands for the root folder's id.
    DriveQuery resolved = *query;
    std::vector<QString> parentsWanted;
    for (const auto& clause : query->clauses()) {
        if (clause.kind == DriveQuery::Clause::Kind::InParents)
            parentsWanted.push_back(resolveParent(clause.value));
    }
    QJsonArray page;
    qsizetype matched = 0;
    bool more = false;
    for (const File& file : fileList) {
        QStringList parents = file.parents;
        for (const QString& wanted : parentsWanted) {
            if (wanted == DriveEmulator::rootFolderId() && parents.contains(wanted))
                parents.append(QStringLiteral("root"));
        }
        if (!query->matches(file.name, file.mimeType, file.trashed, parents, file.appProperties))
            continue;
        if (matched++ < offset)
            continue;
        if (page.size() == pageSize) {
            more = true;
            break;
        }
        const QJsonObject full = resource(file);
        page.append(mask->isEmpty() ? defaultResource(full) : filesMask.apply(full));
    }
    QJsonObject answer{{QStringLiteral("kind"), QStringLiteral("drive#fileList")},
                       {QStringLiteral("incompleteSearch"), false},
                       {QStringLiteral("files"), page}};
    if (more) {
        const QString token = randomText(40);
        pageTokens[token] = {text, offset + pageSize};
        answer.insert(QStringLiteral("nextPageToken"), token);
    }
    answerJson(res, 200, mask->isEmpty() ? answer : mask->apply(answer));
}

namespace {

void fileNotFound(httplib::Response& res, const QString& id) {
    driveError(res, 404, QStringLiteral("notFound"), QStringLiteral("File not found: %1.").arg(id),
               QStringLiteral("fileId"), QStringLiteral("parameter"));
}

} // namespace

void DriveEmulator::Private::handleCreate(const httplib::Request& req, httplib::Response& res,
                                          const std::string& body) {
    if (!authorized(req, res))
        return;
    QJsonObject metadata;
    const std::optional<FieldMask> mask = readFileRequest(req, res, body, &metadata);
    if (!mask)
        return;
    const auto properties = appPropertiesOf(metadata);
    if (!properties)
        return driveError(res, 400, QStringLiteral("invalid"), QStringLiteral("Invalid Value"),
                          QStringLiteral("appProperties"), QStringLiteral("other"));
    std::lock_guard lock(mutex);
    File file;
    file.appProperties = *properties;
    file.name = metadata.value(QStringLiteral("name")).toString(QStringLiteral("Untitled"));
    file.mimeType = metadata.value(QStringLiteral("mimeType")).toString(QStringLiteral("application/octet-stream"));
    if (const auto unknown = checkParents(metadata.value(QStringLiteral("parents")), &file.parents))
        return fileNotFound(res, *unknown);
    if (!file.isFolder())
        file.md5 = QString::fromLatin1(QCryptographicHash::hash({}, QCryptographicHash::Md5).toHex());
    file.id = insertFile(file);
    const QJsonObject full = resource(file);
    answerJson(res, 200, mask->isEmpty() ? defaultResource(full) : mask->apply(full));
}

void DriveEmulator::Private::handleGet(const httplib::Request& req, httplib::Response& res) {
    if (!authorized(req, res))
        return;
    const std::optional<FieldMask> mask = readFileRequest(req, res, std::string(), nullptr);
    if (!mask)
        return;
    const QString id = resolveParent(q(req.matches[1].str()));
    std::lock_guard lock(mutex);
    const File* file = findLocked(id);
    // A trashed file is still there for files.get, as on Drive; only a deleted one is not.
    if (!file)
        return fileNotFound(res, id);
    const QJsonObject full = resource(*file);
    answerJson(res, 200, mask->isEmpty() ? defaultResource(full) : mask->apply(full));
}

void DriveEmulator::Private::handlePatch(const httplib::Request& req, httplib::Response& res, const std::string& body) {
    if (!authorized(req, res))
        return;
    QJsonObject metadata;
    const std::optional<FieldMask> mask = readFileRequest(req, res, body, &metadata);
    if (!mask)
        return;
    const QJsonValue trashed = metadata.value(QStringLiteral("trashed"));
    if (!trashed.isUndefined() && !trashed.isBool())
        return driveError(res, 400, QStringLiteral("invalid"), QStringLiteral("Invalid value for: trashed"),
                          QStringLiteral("trashed"), QStringLiteral("other"));
    const QJsonValue properties = metadata.value(QStringLiteral("appProperties"));
    if (!properties.isUndefined() && !properties.isObject())
        return driveError(res, 400, QStringLiteral("invalid"), QStringLiteral("Invalid Value"),
                          QStringLiteral("appProperties"), QStringLiteral("other"));
    const QJsonObject changes = properties.toObject();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (!it.value().isString() && !it.value().isNull())
            return driveError(res, 400, QStringLiteral("invalid"), QStringLiteral("Invalid Value"),
                              QStringLiteral("appProperties"), QStringLiteral("other"));
    }
    const QString id = resolveParent(q(req.matches[1].str()));
    std::lock_guard lock(mutex);
    File* file = findLocked(id);
    if (!file)
        return fileNotFound(res, id);
    if (trashed.isBool())
        file->trashed = trashed.toBool();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isNull())
            file->appProperties.remove(it.key());
        else
            file->appProperties.insert(it.key(), it.value().toString());
    }
    const QJsonObject full = resource(*file);
    answerJson(res, 200, mask->isEmpty() ? defaultResource(full) : mask->apply(full));
}
