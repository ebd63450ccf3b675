/*
 * Serves the Drive endpoints about, files.list, files.create, files.get and files.patch over the
 * emulator's in-memory file table. fileList keeps files in creation order and fileIndex maps each
 * id to its position; lookups go through the index, while listings walk the list. Each handler
 * authorizes first, checks what it can before taking the mutex, and then works through the Locked
 * helpers with that mutex held. Answers are shaped by a field mask: an empty mask gives
 * defaultResource's form, and otherwise the mask picks members from the full resource.
 */
#include "DriveEmulatorPrivate.h"
#include "EmulatorHttp.h"

#include "DriveQuery.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

using namespace emulator;

// The members a fields mask may name inside a file resource; a request that names any other member
// is refused with 400.
const QStringList fileFields{
    QStringLiteral("kind"),         QStringLiteral("id"),           QStringLiteral("name"),
    QStringLiteral("mimeType"),     QStringLiteral("parents"),      QStringLiteral("size"),
    QStringLiteral("md5Checksum"),  QStringLiteral("trashed"),      QStringLiteral("createdTime"),
    QStringLiteral("modifiedTime"), QStringLiteral("appProperties")};

namespace {

// The members a fields mask may name at the top level of a files.list answer. Members under files/
// are checked against fileFields separately.
const QStringList listFields{QStringLiteral("kind"), QStringLiteral("nextPageToken"),
                             QStringLiteral("incompleteSearch"), QStringLiteral("files")};

} // namespace

// Only the literal alias root is translated, to the given account's root id; every other id passes
// through unchanged.
QString DriveEmulator::Private::resolveParent(const QString& id, const QString& account) const {
    return id == QLatin1String("root") ? DriveEmulator::rootFolderIdOf(account) : id;
}

// Finds the owner of a parent id. A known file gives its account. Otherwise an id made of
// otherRootPrefix plus hex has its remainder decoded back to the account name, so bob's root would
// be 0AEmuRootOf626f62. Anything else gives the default account. The default root id is excluded
// from the prefix test.
QString DriveEmulator::Private::accountOfParent(const QString& parentId) const {
    const auto it = fileIndex.find(parentId);
    if (it != fileIndex.end())
        return fileList.at(it->second).account;
    const QString prefix = QLatin1String(otherRootPrefix);
    if (parentId != DriveEmulator::rootFolderId() && parentId.startsWith(prefix))
        return QString::fromUtf8(QByteArray::fromHex(parentId.mid(prefix.size()).toLatin1()));
    return DriveEmulator::defaultAccount();
}

// Every parent must be a folder the account sees; the first other one is returned.
std::optional<QString> DriveEmulator::Private::checkParents(const QJsonValue& parents, const QString& account,
                                                            QStringList* resolved) const {
    // The returned parent is the id exactly as the request wrote it, before root is resolved. A
    // missing, non-array or empty parents member leaves only the account's root.
    resolved->clear();
    const QString root = DriveEmulator::rootFolderIdOf(account);
    for (const QJsonValue& value : parents.toArray()) {
        const QString id = resolveParent(value.toString(), account);
        if (id != root) {
            const auto it = fileIndex.find(id);
            if (it == fileIndex.end() || !fileList.at(it->second).isFolder() ||
                !visibleTo(fileList.at(it->second), account))
                return value.toString();
        }
        resolved->append(id);
    }
    if (resolved->isEmpty())
        resolved->append(root);
    return std::nullopt;
}

// A file is visible only to its own account. With visibility enforced, a file made in the web page
// stays hidden until it has been opened with the app; without enforcement both flags are ignored.
bool DriveEmulator::Private::visibleTo(const File& file, const QString& account) const {
    return file.account == account && (!driveFileVisibility || !file.madeInWebPage || file.openedWithApp);
}

// Creates the account the first time it is referenced, with a derived email, display name and
// permission id. Only the default account takes its storage limit from the options. References
// into a std::map stay valid across later inserts, so the returned reference can be kept.
DriveEmulator::Account& DriveEmulator::Private::accountLocked(const QString& id) {
    auto it = accounts.find(id);
    if (it == accounts.end()) {
        Account account;
        account.id = id;
        account.emailAddress = id + QStringLiteral("@tidemark.test");
        account.displayName = QStringLiteral("Emulated user %1").arg(id.toUpper());
        // Google's permission ids are long decimal numbers.
        const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256);
        // Each of the first 20 digest bytes becomes one decimal digit by taking it modulo 10, so
        // the same id always gets the same 20-digit permission id.
        for (int i = 0; i < 20; ++i)
            account.permissionId += QLatin1Char(char('0' + quint8(digest.at(i)) % 10));
        if (id == DriveEmulator::defaultAccount())
            account.storageLimit = options.storageLimit;
        it = accounts.emplace(id, account).first;
    }
    return it->second;
}

// Sums size over all of the account's files, trashed ones included; with trashedOnly, only trashed
// files count.
qint64 DriveEmulator::Private::usageInDriveLocked(const QString& account, bool trashedOnly) const {
    qint64 total = 0;
    for (const File& file : fileList) {
        if (file.account == account && (!trashedOnly || file.trashed))
            total += file.size;
    }
    return total;
}

// A negative limit means unlimited. Otherwise elsewhere plus in-Drive plus adding is compared with
// the limit. With limit 100, 30 elsewhere and 50 in Drive, adding 20 reaches exactly 100 and
// passes, while adding 21 answers 403. An account not seen before is created through
// accountLocked.
bool DriveEmulator::Private::quotaExceededLocked(const QString& account, qint64 adding, httplib::Response& res) {
    const Account& owner = accountLocked(account);
    if (owner.storageLimit < 0 || owner.usageElsewhere + usageInDriveLocked(account) + adding <= owner.storageLimit)
        return false;
    answerJson(res, 403,
               driveErrorDocument(403, QStringLiteral("storageQuotaExceeded"),
                                  QStringLiteral("The user's Drive storage quota has been exceeded."), {}, {},
                                  QStringLiteral("usageLimits")));
    return true;
}

// The file is taken by value, so a generated id ("1" followed by 32 random characters) reaches the
// caller only through the return value. The index entry records the position the file is about to
// take at the end of the list.
QString DriveEmulator::Private::insertFile(File file) {
    if (file.id.isEmpty())
        file.id = QStringLiteral("1") + randomText(32);
    fileIndex[file.id] = fileList.size();
    fileList.append(file);
    return file.id;
}

// Folders carry no size or md5Checksum, and size goes out as a decimal string, as int64 values do
// elsewhere in these answers.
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

// Absent or null appProperties give an empty map. A non-object, a non-string value or an empty key
// makes the whole member invalid.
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

// The pointer points into fileList and is usable only until fileList changes.
DriveEmulator::File* DriveEmulator::Private::findLocked(const QString& id) {
    const auto it = fileIndex.find(id);
    return it == fileIndex.end() ? nullptr : &fileList[it->second];
}

// A breadth-first walk: found grows while it is scanned, and each entry's children are gathered by
// scanning every file. With folder A holding B and B holding C, found goes from [A] to [A, B] to
// [A, B, C]. The contains check stops an id from being added twice, which also ends a walk through
// a parent cycle.
QStringList DriveEmulator::Private::withDescendantsLocked(const QString& id) const {
    if (fileIndex.find(id) == fileIndex.end())
        return {};
    QStringList found{id};
    for (qsizetype next = 0; next < found.size(); ++next) {
        for (const File& file : fileList) {
            if (file.parents.contains(found.at(next)) && !found.contains(file.id))
                found.append(file.id);
        }
    }
    return found;
}

// Metadata is parsed only when the caller asks for it and the body is non-empty; an empty body
// leaves the empty object in place. Anything but a JSON object answers 400 parseError before
// fields is looked at.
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
    return requestedFields(req, res, fileFields);
}

// A parse failure and a member outside known both answer 400 invalidParameter and point at the
// fields parameter.
std::optional<FieldMask> DriveEmulator::Private::requestedFields(const httplib::Request& req, httplib::Response& res,
                                                                 const QStringList& known) const {
    QString why;
    const auto mask = FieldMask::parse(q(req.get_param_value("fields")), &why);
    if (!mask) {
        driveError(res, 400, QStringLiteral("invalidParameter"), why, QStringLiteral("fields"),
                   QStringLiteral("parameter"));
        return std::nullopt;
    }
    if (!knownFields(*mask, known, res))
        return std::nullopt;
    return mask;
}

bool DriveEmulator::Private::knownFields(const FieldMask& mask, const QStringList& known, httplib::Response& res) {
    const QString unknown = mask.firstUnknown(known);
    if (unknown.isEmpty())
        return true;
    const QString message = QStringLiteral("Invalid field selection %1").arg(unknown);
    driveError(res, 400, QStringLiteral("invalidParameter"), message, QStringLiteral("fields"),
               QStringLiteral("parameter"));
    return false;
}

// The token is checked before fields, so a request that lacks both answers 401.
void DriveEmulator::Private::handleAbout(const httplib::Request& req, httplib::Response& res) {
    const auto account = authorized(req, res);
    if (!account)
        return;
    // about.get answers nothing by default.
    if (q(req.get_param_value("fields")).trimmed().isEmpty())
        return driveError(res, 400, QStringLiteral("required"),
                          QStringLiteral("The 'fields' parameter is required for this method."),
                          QStringLiteral("fields"), QStringLiteral("parameter"));
    const auto mask =
        requestedFields(req, res, {QStringLiteral("kind"), QStringLiteral("user"), QStringLiteral("storageQuota")});
    if (!mask)
        return;
    std::lock_guard lock(mutex);
    const Account& user = accountLocked(*account);
    // Usage counts trash and usage elsewhere. With 40 bytes in Drive, 10 of them trashed, and 60
    // elsewhere, the answer is usage 100, usageInDrive 40 and usageInDriveTrash 10.
    const qint64 inDrive = usageInDriveLocked(*account);
    // int64 values travel as decimal strings; an unlimited quota has no limit member.
    QJsonObject quota{{QStringLiteral("usage"), QString::number(inDrive + user.usageElsewhere)},
                      {QStringLiteral("usageInDrive"), QString::number(inDrive)},
                      {QStringLiteral("usageInDriveTrash"), QString::number(usageInDriveLocked(*account, true))}};
    if (user.storageLimit >= 0)
        quota.insert(QStringLiteral("limit"), QString::number(user.storageLimit));
    const QJsonObject about{{QStringLiteral("kind"), QStringLiteral("drive#about")},
                            {QStringLiteral("user"), QJsonObject{{QStringLiteral("kind"), QStringLiteral("drive#user")},
                                                                 {QStringLiteral("displayName"), user.displayName},
                                                                 {QStringLiteral("me"), true},
                                                                 {QStringLiteral("permissionId"), user.permissionId},
                                                                 {QStringLiteral("emailAddress"), user.emailAddress}}},
                            {QStringLiteral("storageQuota"), quota}};
    answerJson(res, 200, mask->apply(about));
}

// Checks q, pageSize, fields and pageToken, then walks the files in creation order and keeps those
// the account sees and q matches. An invalid q answers 400 without the parser's reason.
void DriveEmulator::Private::handleList(const httplib::Request& req, httplib::Response& res) {
    const auto account = authorized(req, res);
    if (!account)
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
        // pageSize must parse as an integer from 1 to 1000, and it defaults to 100.
        if (!ok || pageSize < 1 || pageSize > 1000)
            return driveError(res, 400, QStringLiteral("invalid"),
                              QStringLiteral("Invalid value '%1'. Values must be within the range: [1, 1000]")
                                  .arg(q(req.get_param_value("pageSize"))),
                              QStringLiteral("pageSize"), QStringLiteral("parameter"));
    }
    const auto mask = requestedFields(req, res, listFields);
    // Both the top-level members and those under files/ are checked, the latter against the file
    // resource's members.
    if (!mask || !knownFields(mask->child(QStringLiteral("files")), fileFields, res))
        return;
    const FieldMask filesMask = mask->child(QStringLiteral("files"));

    std::lock_guard lock(mutex);
    qsizetype offset = 0;
    // A page token is valid only with the q it was issued for; a known token sent with another
    // query answers 400. The token holds the offset of the next page's first match.
    if (req.has_param("pageToken")) {
        const auto it = pageTokens.find(q(req.get_param_value("pageToken")));
        if (it == pageTokens.end() || it->second.first != text)
            return driveError(res, 400, QStringLiteral("invalid"), QStringLiteral("Invalid Value"),
                              QStringLiteral("pageToken"), QStringLiteral("parameter"));
        offset = it->second.second;
    }
    // "root" in a parents clause stands for the root folder's id.
    DriveQuery resolved = *query;
    // The clause keeps the literal root. So when the account's root is among a file's parents, the
    // alias root is added to the copy of its parents tested below. A file with parents [rootId] is
    // tested as [rootId, root], and 'root' in parents matches it.
    std::vector<QString> parentsWanted;
    for (const auto& clause : query->clauses()) {
        if (clause.kind == DriveQuery::Clause::Kind::InParents)
            parentsWanted.push_back(resolveParent(clause.value, *account));
    }
    QJsonArray page;
    qsizetype matched = 0;
    bool more = false;
    const QString root = DriveEmulator::rootFolderIdOf(*account);
    for (const File& file : fileList) {
        if (!visibleTo(file, *account))
            continue;
        QStringList parents = file.parents;
        for (const QString& wanted : parentsWanted) {
            if (wanted == root && parents.contains(wanted))
                parents.append(QStringLiteral("root"));
        }
        if (!query->matches(file.name, file.mimeType, file.trashed, parents, file.appProperties))
            continue;
        // matched counts every visible match, including those on earlier pages, which are skipped.
        // When the page already holds pageSize files and one more match turns up, the loop stops
        // and a token follows. With 250 matches and pageSize 100, the tokens carry offsets 100 and
        // 200, and the third page of 50 gets none.
        if (matched++ < offset)
            continue;
        if (page.size() == pageSize) {
            more = true;
            break;
        }
        const QJsonObject full = resource(file);
        // An empty mask gives each file defaultResource's form and leaves the answer unmasked.
        // Otherwise filesMask picks the members of each file and the outer mask picks those of the
        // answer.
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

// Drive's notFound answer for a file id, pointing at the fileId parameter.
void fileNotFound(httplib::Response& res, const QString& id) {
    driveError(res, 404, QStringLiteral("notFound"), QStringLiteral("File not found: %1.").arg(id),
               QStringLiteral("fileId"), QStringLiteral("parameter"));
}

} // namespace

// Creates a file or folder from metadata alone, with no content. Parents are checked under the
// mutex, so they cannot change between the check and the insert.
void DriveEmulator::Private::handleCreate(const httplib::Request& req, httplib::Response& res,
                                          const std::string& body) {
    const auto account = authorized(req, res);
    if (!account)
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
    file.account = *account;
    file.appProperties = *properties;
    file.name = metadata.value(QStringLiteral("name")).toString(QStringLiteral("Untitled"));
    file.mimeType = metadata.value(QStringLiteral("mimeType")).toString(QStringLiteral("application/octet-stream"));
    // The first parent that is missing, not a folder or not visible answers 404 with that parent's
    // id as written.
    if (const auto unknown = checkParents(metadata.value(QStringLiteral("parents")), *account, &file.parents))
        return fileNotFound(res, *unknown);
    // A file that is not a folder gets the MD5 of empty content, since no bytes are uploaded here.
    if (!file.isFolder())
        file.md5 = QString::fromLatin1(QCryptographicHash::hash({}, QCryptographicHash::Md5).toHex());
    // The id from insertFile is written back so that resource() reports it.
    file.id = insertFile(file);
    const QJsonObject full = resource(file);
    answerJson(res, 200, mask->isEmpty() ? defaultResource(full) : mask->apply(full));
}

void DriveEmulator::Private::handleGet(const httplib::Request& req, httplib::Response& res) {
    const auto account = authorized(req, res);
    if (!account)
        return;
    // files.get takes no body, so no metadata is parsed and only fields is checked.
    const std::optional<FieldMask> mask = readFileRequest(req, res, std::string(), nullptr);
    if (!mask)
        return;
    // root in the path resolves to the account's root id before the lookup, and a 404 names the
    // resolved id.
    const QString id = resolveParent(q(req.matches[1].str()), *account);
    std::lock_guard lock(mutex);
    // A file of another account, or one hidden by visibility, answers the same 404 as an unknown
    // id.
    const File* file = findLocked(id);
    // A trashed file is still there for files.get, as on Drive; only a deleted one is not.
    if (!file || !visibleTo(*file, *account))
        return fileNotFound(res, id);
    const QJsonObject full = resource(*file);
    answerJson(res, 200, mask->isEmpty() ? defaultResource(full) : mask->apply(full));
}

// All checks on trashed and appProperties run before the lock, so an invalid request changes
// nothing. appProperties values must be strings or null, and null removes the key.
void DriveEmulator::Private::handlePatch(const httplib::Request& req, httplib::Response& res, const std::string& body) {
    const auto account = authorized(req, res);
    if (!account)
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
    const QString id = resolveParent(q(req.matches[1].str()), *account);
    std::lock_guard lock(mutex);
    File* file = findLocked(id);
    if (!file || !visibleTo(*file, *account))
        return fileNotFound(res, id);
    // A folder takes its content into the trash and out again.
    if (trashed.isBool()) {
        // Every id comes from fileList, so findLocked never returns null here; descendants are
        // found through parent links alone.
        for (const QString& each : withDescendantsLocked(id))
            findLocked(each)->trashed = trashed.toBool();
    }
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isNull())
            file->appProperties.remove(it.key());
        else
            file->appProperties.insert(it.key(), it.value().toString());
    }
    // The answer reflects the patched file, including its new trashed state and properties.
    const QJsonObject full = resource(*file);
    answerJson(res, 200, mask->isEmpty() ? defaultResource(full) : mask->apply(full));
}
