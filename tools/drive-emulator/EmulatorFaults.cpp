/*
 * Injects scripted faults into requests and exposes the emulator's state and controls over HTTP.
 * injectedFailure, takeDrop and takeLostAnswer each consume a rule under the shared mutex. They
 * match a rule by method and path through matchesRule and count down its remaining uses, so the
 * rule disappears once it is spent. state() snapshots accounts, files, upload sessions and
 * recorded requests as JSON. handleAdmin maps each /_emulator/ action onto the owner's public
 * methods, fills absent arguments with defaults, and answers {"ok": true} plus any id or tokens
 * the action produces.
 */
#include "DriveEmulatorPrivate.h"
#include "EmulatorHttp.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace emulator;

// Rules are tried in list order, and only the first match fires. The rule is copied and its count
// decremented inside the lock. The answer is then built outside the lock from the copy, which
// stays valid even when the rule was just erased. A rule with remaining 2 fails two matching
// requests and is then gone.
bool DriveEmulator::Private::injectedFailure(const httplib::Request& req, httplib::Response& res) {
    FailRule rule;
    {
        std::lock_guard lock(mutex);
        auto it = std::find_if(failRules.begin(), failRules.end(),
                               [&](const FailRule& r) { return matchesRule(r.method, r.pattern, req); });
        if (it == failRules.end())
            return false;
        rule = *it;
        if (--it->remaining <= 0)
            failRules.erase(it);
    }
    res.status = rule.status;
    for (const auto& [name, value] : rule.headers)
        res.set_header(name.toStdString(), value.toStdString());
    // A Drive error without a given reason uses the standard reason for its status.
    const QString reason = rule.reason.isEmpty() ? reasonForStatus(rule.status) : rule.reason;
    // An empty body means a generated error document, and a non-empty body is sent as given. For
    // /token the OAuth error code is the rule's own reason or internal_failure, not the status
    // reason computed above.
    if (rule.body.isEmpty() && req.path == "/token") {
        // The token endpoint speaks OAuth's error form, not Drive's.
        oauthError(res, rule.status, rule.reason.isEmpty() ? QStringLiteral("internal_failure") : rule.reason,
                   messageForStatus(rule.status));
    } else if (rule.body.isEmpty()) {
        res.set_content(toJson(driveErrorDocument(rule.status, reason, messageForReason(reason, rule.status), {}, {},
                                                  domainForReason(reason))),
                        jsonType);
    } else {
        // The body is labelled JSON when it starts with '{' after trimming; anything else,
        // including a JSON array, goes out as plain text.
        const bool looksJson = rule.body.trimmed().startsWith('{');
        res.set_content(rule.body.toStdString(), looksJson ? jsonType : "text/plain; charset=utf-8");
    }
    return true;
}

// Returns the byte count after which the current body's connection is to be cut, or nothing. Admin
// paths are exempt, so a drop rule never touches the calls that steer the emulator; rfind at
// position 0 is a prefix test. Only one drop rule exists at a time, and each drop that is taken
// uses one of its counts.
std::optional<qint64> DriveEmulator::Private::takeDrop(const httplib::Request& req) {
    if (req.path.rfind("/_emulator", 0) == 0)
        return std::nullopt;
    std::lock_guard lock(mutex);
    if (!dropRule || !matchesRule(dropRule->method, dropRule->pattern, req))
        return std::nullopt;
    const qint64 after = dropRule->afterBytes;
    if (--dropRule->remaining <= 0)
        dropRule.reset();
    return after;
}

// Consumes rules the same way as takeDrop, but for the single rule that loses the answer to a
// matching request; admin paths are exempt here too.
bool DriveEmulator::Private::takeLostAnswer(const httplib::Request& req) {
    if (req.path.rfind("/_emulator", 0) == 0)
        return false;
    std::lock_guard lock(mutex);
    if (!loseRule || !matchesRule(loseRule->method, loseRule->pattern, req))
        return false;
    if (--loseRule->remaining <= 0)
        loseRule.reset();
    return true;
}

// Holds the mutex for the whole snapshot, which covers the Locked helpers it calls. It must not be
// called with the mutex already held, since std::mutex is not recursive. Each file entry adds the
// owning account and both visibility flags to its normal resource, and usageInDrive is computed
// fresh from the file list.
QJsonObject DriveEmulator::Private::state() const {
    std::lock_guard lock(mutex);
    QJsonArray filesJson;
    for (const File& file : fileList) {
        QJsonObject entry = resource(file);
        entry.insert(QStringLiteral("account"), file.account);
        entry.insert(QStringLiteral("madeInWebPage"), file.madeInWebPage);
        entry.insert(QStringLiteral("openedWithApp"), file.openedWithApp);
        filesJson.append(entry);
    }
    QJsonArray accountsJson;
    for (const auto& [id, account] : accounts) {
        accountsJson.append(QJsonObject{{QStringLiteral("id"), id},
                                        {QStringLiteral("emailAddress"), account.emailAddress},
                                        {QStringLiteral("permissionId"), account.permissionId},
                                        {QStringLiteral("storageLimit"), account.storageLimit},
                                        {QStringLiteral("usageElsewhere"), account.usageElsewhere},
                                        {QStringLiteral("usageInDrive"), usageInDriveLocked(id)}});
    }
    QJsonArray sessionsJson;
    for (const auto& [id, session] : sessions) {
        sessionsJson.append(QJsonObject{{QStringLiteral("uri"), session->info.uri},
                                        {QStringLiteral("name"), session->info.name},
                                        {QStringLiteral("parents"), QJsonArray::fromStringList(session->info.parents)},
                                        {QStringLiteral("declaredSize"), session->info.declaredSize},
                                        {QStringLiteral("storedBytes"), session->info.storedBytes},
                                        {QStringLiteral("fileId"), session->info.fileId}});
    }
    QJsonArray requestsJson;
    for (const RecordedRequest& request : requests) {
        QJsonObject headers;
        for (const auto& [name, value] : request.headers) {
            // Bearer tokens stay out of what is printed.
            const bool secret = name.compare("Authorization", Qt::CaseInsensitive) == 0;
            headers.insert(QString::fromLatin1(name), secret ? QStringLiteral("<redacted>") : QString::fromUtf8(value));
        }
        requestsJson.append(QJsonObject{{QStringLiteral("method"), request.method},
                                        {QStringLiteral("path"), request.path},
                                        {QStringLiteral("query"), request.query},
                                        {QStringLiteral("headers"), headers},
                                        {QStringLiteral("bodySize"), request.bodySize},
                                        {QStringLiteral("status"), request.status}});
    }
    return QJsonObject{{QStringLiteral("rootFolderId"), DriveEmulator::rootFolderId()},
                       {QStringLiteral("accounts"), accountsJson},
                       {QStringLiteral("files"), filesJson},
                       {QStringLiteral("sessions"), sessionsJson},
                       {QStringLiteral("requests"), requestsJson}};
}

// The body is read as a JSON object; a missing or unparsable body gives an empty object, so every
// argument falls back to its default. Only state and client answer GET, and every other action
// needs POST. No lock is held while the owner's methods run.
void DriveEmulator::Private::handleAdmin(const httplib::Request& req, httplib::Response& res, const std::string& body) {
    const QJsonObject args = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    const QString action = q(req.path).mid(QStringLiteral("/_emulator/").size());
    const auto text = [&](const char* name) { return args.value(QLatin1String(name)).toString(); };
    // A member that is absent or not a number yields the fallback. The casts to int or qint64 then
    // truncate, so a count of 2.7 becomes 2.
    const auto number = [&](const char* name, double fallback) {
        return args.value(QLatin1String(name)).toDouble(fallback);
    };
    QJsonObject answer{{QStringLiteral("ok"), true}};
    if (req.method == "GET" && action == QLatin1String("state")) {
        return answerJson(res, 200, state());
    } else if (req.method == "GET" && action == QLatin1String("client")) {
        // The client id comes from the options or else the default. Its secret is looked up under
        // the mutex, and the lock_guard lives until the answer is written.
        const QString id = options.clientId.isEmpty() ? DriveEmulator::defaultClientId() : options.clientId;
        std::lock_guard lock(mutex);
        return answerJson(res, 200,
                          QJsonObject{{QStringLiteral("client_id"), id},
                                      {QStringLiteral("client_secret"), clients[id]},
                                      {QStringLiteral("redirect_uri"), DriveEmulator::redirectUri()},
                                      {QStringLiteral("scope"), DriveEmulator::driveFileScope()}});
    } else if (req.method != "POST") {
        return driveError(res, 405, QStringLiteral("methodNotAllowed"), QStringLiteral("Use POST"));
    } else if (action == QLatin1String("fail")) {
        // Header values that are not strings become empty text. The defaults are a count of 1 and
        // status 503, and method, path, body and reason default to empty text.
        Headers headers;
        const QJsonObject given = args.value(QStringLiteral("headers")).toObject();
        for (auto it = given.begin(); it != given.end(); ++it)
            headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
        owner->failNext(int(number("count", 1)), text("method"), text("path"), int(number("status", 503)),
                        text("body").toUtf8(), headers, text("reason"));
    } else if (action == QLatin1String("drop")) {
        owner->dropConnectionDuringNextBody(text("method"), text("path"), qint64(number("afterBytes", 0)),
                                            int(number("count", 1)));
    } else if (action == QLatin1String("lose-answer")) {
        owner->loseNextAnswer(text("method"), text("path"), int(number("count", 1)));
    } else if (action == QLatin1String("keep-only")) {
        owner->keepOnlyBytesOfNextChunk(qint64(number("bytes", 0)));
    } else if (action == QLatin1String("forget-session")) {
        // An empty or absent uri forgets every session instead of one.
        if (text("uri").isEmpty())
            owner->forgetAllSessions();
        else
            owner->forgetSession(text("uri"));
    } else if (action == QLatin1String("expire-tokens")) {
        owner->expireAllTokens();
    } else if (action == QLatin1String("deny-next-authorization")) {
        owner->denyNextAuthorization();
    } else if (action == QLatin1String("latency")) {
        owner->setLatencyMs(int(number("ms", 0)));
    } else if (action == QLatin1String("bandwidth")) {
        owner->setBandwidthMbps(number("mbps", 0));
    } else if (action == QLatin1String("sign-in-account")) {
        owner->setAuthorizationAccount(text("account"));
    } else if (action == QLatin1String("revoke")) {
        owner->revokeTokens(text("account"));
    } else if (action == QLatin1String("refresh-token-lifetime")) {
        owner->setRefreshTokenLifetime(qint64(number("seconds", 0)));
    } else if (action == QLatin1String("quota")) {
        owner->setStorageQuota(text("account"), qint64(number("limit", -1)), qint64(number("usageElsewhere", 0)));
    } else if (action == QLatin1String("session-lifetime")) {
        owner->setSessionLifetime(qint64(number("seconds", 0)));
    } else if (action == QLatin1String("advance-clock")) {
        owner->advanceClock(qint64(number("seconds", 0)));
    } else if (action == QLatin1String("visibility")) {
        // Enforcement is on unless enforced is given as false.
        owner->setDriveFileVisibility(args.value(QStringLiteral("enforced")).toBool(true));
    } else if (action == QLatin1String("open-with-app") || action == QLatin1String("trash") ||
               action == QLatin1String("delete")) {
        // The id is checked first, so an unknown file answers 404 before any of the three actions
        // runs. trash trashes unless trashed is given as false.
        if (!owner->file(text("id")))
            return driveError(res, 404, QStringLiteral("notFound"),
                              QStringLiteral("File not found: %1.").arg(text("id")));
        if (action == QLatin1String("open-with-app"))
            owner->markOpenedWithApp(text("id"));
        else if (action == QLatin1String("trash"))
            owner->trashFile(text("id"), args.value(QStringLiteral("trashed")).toBool(true));
        else
            owner->deleteFile(text("id"));
    } else if (action == QLatin1String("tokens")) {
        // The tokens are minted directly for the account, without the authorization flow, and all
        // three values are added to the ok answer.
        const Tokens tokens = owner->mintTokens(text("account"));
        answer.insert(QStringLiteral("access_token"), tokens.accessToken);
        answer.insert(QStringLiteral("refresh_token"), tokens.refreshToken);
        answer.insert(QStringLiteral("expires_in"), tokens.expiresIn);
    } else if (action == QLatin1String("folders") || action == QLatin1String("files")) {
        // Without a parent the item goes into the root of the named account.
        const QString parent =
            text("parentId").isEmpty() ? DriveEmulator::rootFolderIdOf(text("account")) : text("parentId");
        // size defaults to 0 and mimeType to application/octet-stream. Each appProperties value is
        // converted with toString, so a non-string value is stored as empty text.
        const QString id =
            action == QLatin1String("folders")
                ? owner->createFolder(text("name"), parent)
                : owner->addFile(
                      text("name"), parent, qint64(number("size", 0)),
                      args.value(QStringLiteral("mimeType")).toString(QStringLiteral("application/octet-stream")));
        const QJsonObject properties = args.value(QStringLiteral("appProperties")).toObject();
        for (auto it = properties.begin(); it != properties.end(); ++it)
            owner->setAppProperty(id, it.key(), it.value().toString());
        if (args.value(QStringLiteral("openedWithApp")).toBool())
            owner->markOpenedWithApp(id);
        answer.insert(QStringLiteral("id"), id);
    } else if (action == QLatin1String("alter-content")) {
        // An empty id from alterContent means there was no stored content to alter, and the call
        // answers 404.
        const QString id = owner->alterContent(text("id"), text("name"));
        if (id.isEmpty())
            return driveError(res, 404, QStringLiteral("notFound"), QStringLiteral("No stored content to alter"));
        answer.insert(QStringLiteral("id"), id);
    } else if (action == QLatin1String("clear-requests")) {
        owner->clearRequests();
    } else {
        // An unknown action answers 404 and names the action.
        return driveError(res, 404, QStringLiteral("notFound"), QStringLiteral("Unknown admin call %1").arg(action));
    }
    answerJson(res, 200, answer);
}
