/*
 * Runs an in-process DriveEmulator and checks it over real HTTP through QNetworkAccessManager.
 * Covered are its OAuth endpoints, file queries, paging and field selection, resumable and
 * multipart uploads, accounts, admin switches under /_emulator/ and injected faults. QTest calls
 * init and cleanup around every test function and every data row, so each starts with a fresh
 * emulator and a freshly minted access token. All helpers go through send, which blocks in a local
 * event loop until the reply finishes and copies it into an Answer. url, bearer, list,
 * startSession, putChunk, authorize and token only shape requests for send.
 */
#include "DriveEmulator.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

namespace {

// RFC 7636 appendix B.
const QString rfcVerifier = QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
// The value paired with rfcVerifier. Rows that alter the verifier rely on the token endpoint
// finding a mismatch between the verifier they send and this challenge.
const QString rfcChallenge = QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
// The mime type that makes a created resource a folder, used both in create bodies and in queries.
const QString folderType = QStringLiteral("application/vnd.google-apps.folder");

// A detached copy of a finished reply, so the QNetworkReply can be deleted at once. status stays 0
// when no HTTP status arrived, for example when the connection was cut.
struct Answer {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    // HTTP header names are case-insensitive, so the first pair matching in any case is returned.
    // An absent header gives an empty QByteArray, which tests use to mean "not sent".
    QByteArray header(const QByteArray& name) const {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
    // A body that is not a JSON object yields an empty object, so value() lookups on error bodies
    // give undefined values rather than aborting the test.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Percent-encodes every name and value. For example, {"a","b c"} and {"x","1+1"} become
// "a=b%20c&x=1%2B1", which keeps a '+' in the client secret intact; secretMustBeFormEncoded skips
// this on purpose.
QByteArray formEncode(const QList<QPair<QString, QString>>& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

using AdminCalls = QList<QPair<QString, QByteArray>>; // action, JSON body

// The byte at absolute position p is (p*7)%251; for example, p=3 gives 21 and p=36 gives
// 252%251=1. Because the value depends on the absolute offset, pattern(first, n) equals that slice
// of pattern(0, size), so a correctly assembled upload has the MD5 of pattern(0, size). 251 does
// not divide 262144, so a chunk stored at a wrong offset changes the content.
QByteArray pattern(qint64 offset, qint64 length) {
    QByteArray bytes(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i)
        bytes[i] = char((offset + i) * 7 % 251);
    return bytes;
}

} // namespace

class TestDriveEmulator : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_nam;
    // Replaced in init and destroyed in cleanup. A test may swap in an emulator built with its own
    // Options; assigning the new one destroys the previous one.
    std::unique_ptr<DriveEmulator> m_emulator;
    // The access token that bearer sends. Tests overwrite it to act as another account, with a
    // refreshed token, or with none.
    QString m_token;

    // ManualRedirectPolicy makes Qt hand back 302 and 308 answers with their Location header
    // instead of following them. authorize reads that header, and the resumable protocol uses 308
    // for "not finished". sendCustomRequest allows any verb, including PATCH. The 20-second timer
    // only bounds the wait; on timeout the reply is read as it stands.
    Answer send(const QByteArray& verb, const QUrl& url, const DriveEmulator::Headers& headers = {},
                const QByteArray& body = {}) {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply* reply = m_nam.sendCustomRequest(request, verb, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        Answer answer;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.error = reply->error();
        answer.body = reply->readAll();
        answer.headers = reply->rawHeaderPairs();
        // The Answer already holds copies of everything it needs, so the reply can be left for the
        // event loop to delete.
        reply->deleteLater();
        return answer;
    }

    // Starts from the emulator's baseUrl, which carries the port chosen when it started, and
    // replaces the path. Values are percent-encoded before being added, so a '+', '&' or '='
    // inside q reaches the server encoded rather than read as a blank or a separator.
    QUrl url(const QString& path, const QList<QPair<QString, QString>>& query = {}) const {
        QUrl result = m_emulator->baseUrl();
        result.setPath(path);
        if (!query.isEmpty()) {
            QUrlQuery items;
            for (const auto& [name, value] : query)
                items.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
            result.setQuery(items);
        }
        return result;
    }

    // A single Authorization header. With m_token empty, the header is just "Bearer " with nothing
    // after it.
    DriveEmulator::Headers bearer() const { return {{"Authorization", "Bearer " + m_token.toLatin1()}}; }

    // Always sends q, even when it is empty. Extra parameters such as fields, pageSize or
    // pageToken follow it in the given order.
    Answer list(const QString& q, const QList<QPair<QString, QString>>& more = {}) {
        QList<QPair<QString, QString>> query{{QStringLiteral("q"), q}};
        query += more;
        return send("GET", url(QStringLiteral("/drive/v3/files"), query), bearer());
    }

    // Names come in the order of the "files" array; a missing array gives an empty list.
    QStringList names(const Answer& answer) {
        QStringList result;
        for (const QJsonValue& file : answer.json().value(QStringLiteral("files")).toArray())
            result << file.toObject().value(QStringLiteral("name")).toString();
        return result;
    }

    // Opens a resumable upload in root with the declared length and an optional fields selection
    // and appProperties. Returns the Location header, which is the session URI. On refusal it logs
    // a warning and returns an empty string, which callers either check or let the next status
    // comparison catch.
    QString startSession(const QString& name, qint64 size, const QString& fields = {},
                         const QJsonObject& appProperties = {}) {
        QList<QPair<QString, QString>> query{{QStringLiteral("uploadType"), QStringLiteral("resumable")}};
        if (!fields.isEmpty())
            query.append({QStringLiteral("fields"), fields});
        DriveEmulator::Headers headers = bearer();
        headers += DriveEmulator::Headers{{"Content-Type", "application/json; charset=UTF-8"},
                                          {"X-Upload-Content-Type", "video/mp4"}};
        headers.append({"X-Upload-Content-Length", QByteArray::number(size)});
        QJsonObject resource{{QStringLiteral("name"), name},
                             {QStringLiteral("parents"), QJsonArray{QStringLiteral("root")}}};
        if (!appProperties.isEmpty())
            resource.insert(QStringLiteral("appProperties"), appProperties);
        const QByteArray metadata = QJsonDocument(resource).toJson(QJsonDocument::Compact);
        const Answer answer = send("POST", url(QStringLiteral("/upload/drive/v3/files"), query), headers, metadata);
        if (answer.status != 200)
            qWarning() << "session refused" << answer.status << answer.body;
        return QString::fromLatin1(answer.header("Location"));
    }

    Answer putChunk(const QString& session, const QByteArray& range, const QByteArray& data) {
        return send("PUT", QUrl(session), {{"Content-Range", range}}, data);
    }

    // Runs the browser step; returns the redirect's query.
    QUrlQuery authorize(const QString& challenge, const QString& state = {}) {
        // This is the accepted baseline. authorizationRequestIsChecked swaps exactly one of these
        // parameters for a refused value.
        QList<QPair<QString, QString>> query{{QStringLiteral("client_id"), DriveEmulator::defaultClientId()},
                                             {QStringLiteral("redirect_uri"), DriveEmulator::redirectUri()},
                                             {QStringLiteral("response_type"), QStringLiteral("code")},
                                             {QStringLiteral("scope"), DriveEmulator::driveFileScope()},
                                             {QStringLiteral("code_challenge"), challenge},
                                             {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                                             {QStringLiteral("access_type"), QStringLiteral("offline")},
                                             {QStringLiteral("prompt"), QStringLiteral("consent")}};
        if (!state.isEmpty())
            query.append({QStringLiteral("state"), state});
        const Answer answer = send("GET", url(QStringLiteral("/o/oauth2/v2/auth"), query));
        const QUrl location(QString::fromLatin1(answer.header("Location")));
        // The redirect query is kept fully encoded, so callers can inspect the code as sent and
        // decode it separately.
        return QUrlQuery(location.query(QUrl::FullyEncoded));
    }

    // Posts the fields form-encoded to the token endpoint, with the matching Content-Type.
    Answer token(const QList<QPair<QString, QString>>& fields) {
        return send("POST", url(QStringLiteral("/token")), {{"Content-Type", "application/x-www-form-urlencoded"}},
                    formEncode(fields));
    }

private Q_SLOTS:
    // A failed start aborts the test function before any request is sent.
    void init() {
        m_emulator = std::make_unique<DriveEmulator>();
        QVERIFY(m_emulator->start());
        m_token = m_emulator->mintTokens().accessToken;
    }
    // Destroying the emulator after every row frees its port and all stored files, tokens and
    // sessions.
    void cleanup() { m_emulator.reset(); }

    // Each row after the first changes one input of the token exchange and names the HTTP status
    // and OAuth error the endpoint must give.
    void codeFlowWithPkce_data() {
        QTest::addColumn<QString>("verifier");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        const QString secret = DriveEmulator::defaultClientSecret();
        const QString redirect = DriveEmulator::redirectUri();
        QTest::newRow("rfc pair accepted") << rfcVerifier << secret << redirect << 200 << QString();
        // The verifier is 43 characters long, so left(42) plus 'x' replaces only the last one. The
        // length stays valid, and only the hash comparison can fail.
        QTest::newRow("wrong verifier") << rfcVerifier.left(42) + QLatin1Char('x') << secret << redirect << 400
                                        << "invalid_grant";
        QTest::newRow("missing verifier") << QString() << secret << redirect << 400 << "invalid_grant";
        QTest::newRow("wrong secret") << rfcVerifier << secret + QLatin1Char('x') << redirect << 401
                                      << "invalid_client";
        // A trailing slash is enough to fail, so the redirect URI must match the one used in the
        // browser step exactly.
        QTest::newRow("other redirect") << rfcVerifier << secret << redirect + QLatin1Char('/') << 400
                                        << "redirect_uri_mismatch";
    }
    void codeFlowWithPkce() {
        QFETCH(QString, verifier);
        QFETCH(QString, secret);
        QFETCH(QString, redirect);
        QFETCH(int, status);
        QFETCH(QString, error);

        // The '/' in the state checks that the value is encoded in the redirect and comes back
        // intact once decoded.
        const QUrlQuery redirected = authorize(rfcChallenge, QStringLiteral("st/ate"));
        const QString rawCode = redirected.queryItemValue(QStringLiteral("code"), QUrl::FullyEncoded);
        // The code's '/' must arrive percent-encoded as %2F, so the raw form is checked before
        // decoding.
        QVERIFY2(rawCode.startsWith(QLatin1String("4%2F0A")), qPrintable(rawCode));
        QCOMPARE(redirected.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), QStringLiteral("st/ate"));
        const QString code = redirected.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);

        QList<QPair<QString, QString>> fields{{QStringLiteral("code"), code},
                                              {QStringLiteral("client_id"), DriveEmulator::defaultClientId()},
                                              {QStringLiteral("client_secret"), secret},
                                              {QStringLiteral("redirect_uri"), redirect},
                                              {QStringLiteral("grant_type"), QStringLiteral("authorization_code")}};
        // The "missing verifier" row leaves the field out entirely rather than sending it empty.
        if (!verifier.isEmpty())
            fields.append({QStringLiteral("code_verifier"), verifier});
        const Answer answer = token(fields);
        QCOMPARE(answer.status, status);
        if (!error.isEmpty()) {
            QCOMPARE(answer.json().value(QStringLiteral("error")).toString(), error);
            return;
        }
        const QJsonObject tokens = answer.json();
        QCOMPARE(tokens.value(QStringLiteral("expires_in")).toInt(), 3600);
        QCOMPARE(tokens.value(QStringLiteral("token_type")).toString(), QStringLiteral("Bearer"));
        QCOMPARE(tokens.value(QStringLiteral("scope")).toString(), DriveEmulator::driveFileScope());
        QVERIFY(!tokens.value(QStringLiteral("refresh_token")).toString().isEmpty());
        // The new access token replaces the one minted in init, and the listing below proves that
        // it works.
        m_token = tokens.value(QStringLiteral("access_token")).toString();
        QCOMPARE(list(QString()).status, 200);
        // A code is good for one exchange only.
        const Answer again = token(fields);
        QCOMPARE(again.status, 400);
        QCOMPARE(again.json().value(QStringLiteral("error")).toString(), QStringLiteral("invalid_grant"));
    }

    void secretMustBeFormEncoded() {
        // "+" sent raw reads as a blank, as with Google: the default secret carries one on purpose.
        const QByteArray body = "grant_type=refresh_token&client_id=" + DriveEmulator::defaultClientId().toLatin1() +
                                "&client_secret=" + DriveEmulator::defaultClientSecret().toLatin1() +
                                "&refresh_token=" + QUrl::toPercentEncoding(m_emulator->mintTokens().refreshToken);
        // The refresh token here is freshly minted and encoded, so the only fault is the unencoded
        // secret. The answer is therefore invalid_client with 401, not a grant error.
        const Answer answer =
            send("POST", url(QStringLiteral("/token")), {{"Content-Type", "application/x-www-form-urlencoded"}}, body);
        QCOMPARE(answer.status, 401);
        QCOMPARE(answer.json().value(QStringLiteral("error")).toString(), QStringLiteral("invalid_client"));
    }

    // Each row replaces one parameter of an otherwise valid browser request. An unknown client
    // gets 401 and every other fault gets 400, and none of them may redirect.
    void authorizationRequestIsChecked_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown client") << "client_id"
                                        << "1-x.apps.googleusercontent.com" << 401;
        QTest::newRow("other redirect") << "redirect_uri"
                                        << "http://localhost/cb" << 400;
        QTest::newRow("token response") << "response_type"
                                        << "token" << 400;
        QTest::newRow("full drive scope") << "scope"
                                          << "https://www.googleapis.com/auth/drive" << 400;
        QTest::newRow("plain challenge") << "code_challenge_method"
                                         << "plain" << 400;
        QTest::newRow("short challenge") << "code_challenge"
                                         << "abc" << 400;
        QTest::newRow("online access") << "access_type"
                                       << "online" << 400;
        // An empty value keeps the prompt parameter present but blank, which counts as a missing
        // consent prompt.
        QTest::newRow("no consent prompt") << "prompt"
                                           << "" << 400;
    }
    void authorizationRequestIsChecked() {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(int, status);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("client_id"), DriveEmulator::defaultClientId());
        query.addQueryItem(QStringLiteral("redirect_uri"), DriveEmulator::redirectUri());
        query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
        query.addQueryItem(QStringLiteral("scope"), DriveEmulator::driveFileScope());
        query.addQueryItem(QStringLiteral("code_challenge"), rfcChallenge);
        query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        query.addQueryItem(QStringLiteral("access_type"), QStringLiteral("offline"));
        query.addQueryItem(QStringLiteral("prompt"), QStringLiteral("consent"));
        // Removing first and then adding leaves exactly one copy of the parameter, carrying the
        // new value.
        query.removeQueryItem(name);
        query.addQueryItem(name, value);
        QUrl target = url(QStringLiteral("/o/oauth2/v2/auth"));
        target.setQuery(query);
        const Answer answer = send("GET", target);
        QCOMPARE(answer.status, status);
        // Refused requests must not redirect, so no code or error reaches the redirect URI.
        QVERIFY(answer.header("Location").isEmpty());
    }

    void deniedAuthorizationRedirectsWithError() {
        // Only the next browser step is denied. Its redirect carries access_denied and no code.
        m_emulator->denyNextAuthorization();
        const QUrlQuery redirected = authorize(rfcChallenge);
        QCOMPARE(redirected.queryItemValue(QStringLiteral("error")), QStringLiteral("access_denied"));
        QVERIFY(!redirected.hasQueryItem(QStringLiteral("code")));
    }

    void refreshAndExpiry() {
        const DriveEmulator::Tokens tokens = m_emulator->mintTokens();
        m_token = tokens.accessToken;
        QCOMPARE(list(QString()).status, 200);

        // Every minted access token becomes stale. The next call must get a Drive-style error body
        // with reason authError and a WWW-Authenticate header naming invalid_token.
        m_emulator->expireAllTokens();
        const Answer expired = list(QString());
        QCOMPARE(expired.status, 401);
        const QJsonObject error = expired.json().value(QStringLiteral("error")).toObject();
        QCOMPARE(error.value(QStringLiteral("code")).toInt(), 401);
        QCOMPARE(error.value(QStringLiteral("errors")).toArray().at(0).toObject().value(QStringLiteral("reason")),
                 QStringLiteral("authError"));
        QVERIFY(expired.header("WWW-Authenticate").contains("invalid_token"));
        // Sends no Authorization header at all, which must also give 401.
        m_token.clear();
        QCOMPARE(send("GET", url(QStringLiteral("/drive/v3/files")), {}).status, 401);

        const QList<QPair<QString, QString>> refresh{
            {QStringLiteral("client_id"), DriveEmulator::defaultClientId()},
            {QStringLiteral("client_secret"), DriveEmulator::defaultClientSecret()},
            {QStringLiteral("refresh_token"), tokens.refreshToken},
            {QStringLiteral("grant_type"), QStringLiteral("refresh_token")}};
        const Answer refreshed = token(refresh);
        QCOMPARE(refreshed.status, 200);
        // A refresh answer carries no new refresh_token, so the client must keep the one it had.
        QVERIFY(!refreshed.json().contains(QStringLiteral("refresh_token")));
        QCOMPARE(refreshed.json().value(QStringLiteral("expires_in")).toInt(), 3600);
        m_token = refreshed.json().value(QStringLiteral("access_token")).toString();
        QCOMPARE(list(QString()).status, 200);

        QList<QPair<QString, QString>> revoked = refresh;
        // Index 2 is the refresh_token entry. An unknown token gives invalid_grant with 400, not
        // invalid_client.
        revoked[2].second = QStringLiteral("1//0unknown");
        const Answer refused = token(revoked);
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.json().value(QStringLiteral("error")).toString(), QStringLiteral("invalid_grant"));
    }

    void tokenLifetimeFollowsOption() {
        DriveEmulator::Options options;
        // With a lifetime of 0 seconds, a token is already expired when minted, so the very first
        // listing is refused.
        options.expiresIn = 0;
        m_emulator = std::make_unique<DriveEmulator>(options);
        QVERIFY(m_emulator->start());
        m_token = m_emulator->mintTokens().accessToken;
        QCOMPARE(list(QString()).status, 401);
    }

    void queryParsing_data() {
        QTest::addColumn<QString>("q");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("names");
        const QString folder =
            QStringLiteral(" and mimeType = 'application/vnd.google-apps.folder' and trashed = false");
        // The C++ text "\\'" is the two characters \' , so q holds 'Tom\'s trip' and must match
        // the folder named Tom's trip.
        QTest::newRow("quote escaped") << "name = 'Tom\\'s trip'" + folder << 200 << QStringList{"Tom's trip"};
        // Four backslashes in C++ put two into q, which the escape rule reads as the one backslash
        // in the folder name.
        QTest::newRow("backslash escaped") << "name = 'back\\\\slash'" + folder << 200 << QStringList{"back\\slash"};
        QTest::newRow("in parents") << "'PARENT' in parents and trashed = false" << 200 << QStringList{"clip.mp4"};
        QTest::newRow("root alias") << "'root' in parents and name = 'Tom\\'s trip'" << 200
                                    << QStringList{"Tom's trip"};
        QTest::newRow("upper-case and") << "name = 'clip.mp4' AND trashed = false" << 200 << QStringList{"clip.mp4"};
        // Equality is exact, so 'Tom' does not match a name that merely starts with it.
        QTest::newRow("no match") << "name = 'Tom'" << 200 << QStringList{};
        QTest::newRow("contains") << "name contains 'Tom'" << 400 << QStringList{};
        QTest::newRow("or") << "name = 'a' or name = 'b'" << 400 << QStringList{};
        QTest::newRow("unterminated") << "name = 'Tom" << 400 << QStringList{};
        QTest::newRow("unknown escape") << "name = 'a\\nb'" << 400 << QStringList{};
        QTest::newRow("double quotes") << "name = \"Tom\"" << 400 << QStringList{};
        QTest::newRow("trashed as text") << "trashed = 'false'" << 400 << QStringList{};
        QTest::newRow("app property") << "appProperties has { key='fingerprint' and value='f1' } and trashed = false"
                                      << 200 << QStringList{"clip.mp4"};
        QTest::newRow("app property, other value")
            << "trashed = false and appProperties has { key='fingerprint' and value='f2' }" << 200 << QStringList{};
        QTest::newRow("app property, other key")
            << "appProperties has { key='owner' and value='f1' }" << 200 << QStringList{};
        QTest::newRow("app property without value")
            << "appProperties has { key='fingerprint' }" << 400 << QStringList{};
    }
    void queryParsing() {
        QFETCH(QString, q);
        QFETCH(int, status);
        QFETCH(QStringList, names);
        // Fixtures: two folders whose names need escaping, created without a parent and found
        // under 'root', and a folder Parent under root. Parent holds clip.mp4, which carries the
        // fingerprint property f1.
        m_emulator->createFolder(QStringLiteral("Tom's trip"));
        m_emulator->createFolder(QStringLiteral("back\\slash"));
        const QString parent = m_emulator->createFolder(QStringLiteral("Parent"), QStringLiteral("root"));
        const QString clip = m_emulator->addFile(QStringLiteral("clip.mp4"), parent, QByteArray("clip"));
        m_emulator->setAppProperty(clip, QStringLiteral("fingerprint"), QStringLiteral("f1"));
        q.replace(QLatin1String("PARENT"), parent);
        const Answer answer = list(q);
        QCOMPARE(answer.status, status);
        if (status == 400) {
            // On a 400, the first error detail must name q as its location.
            const QJsonObject detail = answer.json()["error"].toObject()["errors"].toArray().at(0).toObject();
            QCOMPARE(detail.value(QStringLiteral("location")).toString(), QStringLiteral("q"));
            return;
        }
        QCOMPARE(this->names(answer), names);
    }

    void pagingAndFields() {
        const QString folder = m_emulator->createFolder(QStringLiteral("DJI_Media"));
        for (int i = 0; i < 1500; ++i)
            m_emulator->addFile(QStringLiteral("DJI_%1.MP4").arg(i, 4, 10, QLatin1Char('0')), folder, qint64(i));
        const QString q = QStringLiteral("'%1' in parents and trashed = false").arg(folder);
        const QList<QPair<QString, QString>> first{
            {QStringLiteral("fields"), QStringLiteral("nextPageToken, files(id, name, size)")},
            {QStringLiteral("pageSize"), QStringLiteral("1000")}};
        const Answer one = list(q, first);
        QCOMPARE(one.status, 200);
        const QJsonArray page = one.json().value(QStringLiteral("files")).toArray();
        QCOMPARE(page.size(), 1000);
        // QJsonObject::keys() returns keys sorted, so expected key lists are alphabetical rather
        // than in the order named by fields. The size is a JSON string, "7", not a number.
        QCOMPARE(page.at(7).toObject().keys(), (QStringList{"id", "name", "size"}));
        QCOMPARE(page.at(7).toObject().value(QStringLiteral("size")).toString(), QStringLiteral("7"));
        const QString next = one.json().value(QStringLiteral("nextPageToken")).toString();
        QVERIFY(!next.isEmpty());

        // The second page repeats every parameter and adds pageToken, and must hold the remaining
        // 1500-1000=500 files with no further token.
        const Answer two = list(q, first + QList<QPair<QString, QString>>{{QStringLiteral("pageToken"), next}});
        QCOMPARE(two.status, 200);
        QCOMPARE(two.json().value(QStringLiteral("files")).toArray().size(), 500);
        QCOMPARE(names(two).first(), QStringLiteral("DJI_1000.MP4"));
        QVERIFY(!two.json().contains(QStringLiteral("nextPageToken")));

        // Only what "fields" names comes back: no token without nextPageToken, the default page of 100 without
        // pageSize.
        const Answer bare = list(q, {{QStringLiteral("fields"), QStringLiteral("files(id, name)")}});
        // Even though more than 100 files remain, no nextPageToken appears, because fields does
        // not ask for it.
        QCOMPARE(bare.json().keys(), QStringList{"files"});
        QCOMPARE(bare.json().value(QStringLiteral("files")).toArray().size(), 100);
        const Answer plain = list(q);
        QCOMPARE(plain.json().value(QStringLiteral("kind")).toString(), QStringLiteral("drive#fileList"));
        // Without fields, each file carries the default keys id, kind, mimeType and name.
        QCOMPARE(plain.json()["files"].toArray().at(0).toObject().keys(),
                 (QStringList{"id", "kind", "mimeType", "name"}));

        // pageSize above 1000 is refused, and so are an unknown page token and an unknown field
        // inside files(...).
        QCOMPARE(list(q, {{QStringLiteral("pageSize"), QStringLiteral("1001")}}).status, 400);
        QCOMPARE(list(q, {{QStringLiteral("pageToken"), QStringLiteral("bogus")}}).status, 400);
        QCOMPARE(list(q, {{QStringLiteral("fields"), QStringLiteral("files(id, colour)")}}).status, 400);
    }

    void folderCreation() {
        DriveEmulator::Headers headers = bearer();
        headers += DriveEmulator::Headers{{"Content-Type", "application/json"}};
        const QByteArray body = R"({"name":"DJI_Media","mimeType":"application/vnd.google-apps.folder"})";
        const Answer created = send("POST", url(QStringLiteral("/drive/v3/files")), headers, body);
        QCOMPARE(created.status, 200);
        const QString id = created.json().value(QStringLiteral("id")).toString();
        // The id must be 25 to 45 characters from the URL-safe set of letters, digits, '_' and
        // '-'.
        QVERIFY(QRegularExpression(QStringLiteral("^[a-zA-Z0-9_-]{25,45}$")).match(id).hasMatch());
        QCOMPARE(m_emulator->folders().size(), 1);
        // A folder created without parents ends up under the root folder's id.
        QCOMPARE(m_emulator->folders().first().parents, QStringList{DriveEmulator::rootFolderId()});

        const QByteArray child = QJsonDocument(QJsonObject{{QStringLiteral("name"), QStringLiteral("2024-05-01")},
                                                           {QStringLiteral("mimeType"), folderType},
                                                           {QStringLiteral("parents"), QJsonArray{id}}})
                                     .toJson();
        const Answer inner = send("POST", url(QStringLiteral("/drive/v3/files")), headers, child);
        QCOMPARE(inner.status, 200);
        // The child folder lists exactly the folder named in its parents.
        QCOMPARE(m_emulator->file(inner.json().value(QStringLiteral("id")).toString())->parents, QStringList{id});
        const Answer found = list(QStringLiteral("name = '2024-05-01' and mimeType = '%1' and trashed = false and "
                                                 "'%2' in parents")
                                      .arg(folderType, id),
                                  {{QStringLiteral("fields"), QStringLiteral("files(id, name)")}});
        QCOMPARE(names(found), QStringList{"2024-05-01"});

        QByteArray orphan = child;
        // The id occurs only inside parents, so replacing it in the serialized bytes points the
        // child at a folder that does not exist, which must give 404.
        orphan.replace(id.toLatin1(), "1NoSuchFolderAAAAAAAAAAAAAAAA");
        QCOMPARE(send("POST", url(QStringLiteral("/drive/v3/files")), headers, orphan).status, 404);
        // A malformed body gives 400, and the valid body sent without a token gives 401.
        QCOMPARE(send("POST", url(QStringLiteral("/drive/v3/files")), headers, "{not json").status, 400);
        QCOMPARE(
            send("POST", url(QStringLiteral("/drive/v3/files")), {{"Content-Type", "application/json"}}, body).status,
            401);
    }

    // The header column names one default header to override. An empty value removes that header,
    // so the "no token" row sends no Authorization at all.
    void sessionStart_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        const QByteArray metadata = R"({"name":"a.mp4","parents":["root"]})";
        QTest::newRow("accepted") << QByteArray() << QByteArray() << metadata << 200;
        QTest::newRow("no token") << QByteArray("Authorization") << QByteArray() << metadata << 401;
        // X-Upload-Content-Length must be a number; "ten" is refused.
        QTest::newRow("bad length") << QByteArray("X-Upload-Content-Length") << QByteArray("ten") << metadata << 400;
        // Metadata must be sent as JSON; a text/plain Content-Type is refused even though the body
        // is valid JSON.
        QTest::newRow("not json") << QByteArray("Content-Type") << QByteArray("text/plain") << metadata << 400;
        QTest::newRow("broken json") << QByteArray() << QByteArray() << QByteArray("{\"name\":") << 400;
        // A parent id that does not exist gives 404 at session start, before any bytes are sent.
        QTest::newRow("unknown parent") << QByteArray() << QByteArray()
                                        << QByteArray(R"({"name":"a.mp4","parents":["1NoSuchFolderAAAAAAAAAAAAA"]})")
                                        << 404;
    }
    void sessionStart() {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        DriveEmulator::Headers headers{{"Authorization", "Bearer " + m_token.toLatin1()},
                                       {"Content-Type", "application/json; charset=UTF-8"},
                                       {"X-Upload-Content-Type", "video/mp4"},
                                       {"X-Upload-Content-Length", "10"}};
        // Binding by reference edits the pairs inside headers itself.
        for (auto& [name, current] : headers) {
            if (name == header)
                current = value;
        }
        // Drops every header whose value is now empty, so a row can remove a header by naming it
        // with no value.
        headers.removeIf([](const auto& pair) { return pair.second.isEmpty(); });
        const Answer answer = send("POST",
                                   url(QStringLiteral("/upload/drive/v3/files"),
                                       {{QStringLiteral("uploadType"), QStringLiteral("resumable")}}),
                                   headers, body);
        QCOMPARE(answer.status, status);
        // A Location header must come back exactly when the session is accepted.
        QCOMPARE(answer.header("Location").isEmpty(), status != 200);
        if (status == 200) {
            const QUrl location(QString::fromLatin1(answer.header("Location")));
            QCOMPARE(location.path(), QStringLiteral("/upload/drive/v3/files"));
            QVERIFY(QUrlQuery(location).hasQueryItem(QStringLiteral("upload_id")));
            QCOMPARE(m_emulator->sessions().size(), 1);
            // The session keeps the 10 bytes declared in X-Upload-Content-Length.
            QCOMPARE(m_emulator->sessions().first().declaredSize, 10);
        }
    }

    // Steps: "first-last" sends those bytes of the file, "*" asks for the status; each with the answer expected.
    void resumableProtocol_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QStringList>("ranges");
        // A progress query before any bytes arrive gives 308 with no Range header. Every chunk
        // except the last must be a multiple of 262144 bytes.
        QTest::newRow("nothing stored") << qint64(300000) << QStringList{"*"} << QList<int>{308} << QStringList{""};
        QTest::newRow("partial") << qint64(600000) << QStringList{"0-262143", "*"} << QList<int>{308, 308}
                                 << QStringList{"bytes=0-262143", "bytes=0-262143"};
        // A 100000-byte chunk is not a multiple of 262144, so it is refused, and the following
        // query shows nothing stored.
        QTest::newRow("misaligned chunk")
            << qint64(600000) << QStringList{"0-99999", "*"} << QList<int>{400, 308} << QStringList{"", ""};
        // A chunk starting at 524288 while 262144 is expected is answered with 308, but it is not
        // stored; the Range still ends at 262143.
        QTest::newRow("out of order") << qint64(800000) << QStringList{"0-262143", "524288-786431", "*"}
                                      << QList<int>{308, 308, 308}
                                      << QStringList{"bytes=0-262143", "bytes=0-262143", "bytes=0-262143"};
        // Sending an already stored chunk again is accepted and leaves the stored range unchanged.
        QTest::newRow("resent chunk") << qint64(800000) << QStringList{"0-262143", "0-262143"} << QList<int>{308, 308}
                                      << QStringList{"bytes=0-262143", "bytes=0-262143"};
        // The closing chunk 262144-299999 covers 56000 bytes and completes the file with 200. A
        // progress query afterwards also answers 200.
        QTest::newRow("completion") << qint64(300000) << QStringList{"0-262143", "262144-299999", "*"}
                                    << QList<int>{308, 200, 200} << QStringList{"bytes=0-262143", "", ""};
        QTest::newRow("one request") << qint64(1000) << QStringList{"0-999"} << QList<int>{200} << QStringList{""};
        // A zero-byte upload needs no chunk; the progress query alone completes it.
        QTest::newRow("empty file") << qint64(0) << QStringList{"*"} << QList<int>{200} << QStringList{""};
        // 0-1000 is 1001 bytes, one more than the declared 1000, so it is refused.
        QTest::newRow("past the end") << qint64(1000) << QStringList{"0-1000"} << QList<int>{400} << QStringList{""};
    }
    void resumableProtocol() {
        QFETCH(qint64, size);
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, statuses);
        QFETCH(QStringList, ranges);
        const QString session =
            startSession(QStringLiteral("clip.mp4"), size, QStringLiteral("id,name,size,md5Checksum"));
        QVERIFY(!session.isEmpty());
        for (qsizetype i = 0; i < steps.size(); ++i) {
            QByteArray range;
            QByteArray data;
            if (steps[i] == QLatin1String("*")) {
                // A "*" step sends no body and asks how much is stored.
                range = "bytes */" + QByteArray::number(size);
            } else {
                const qint64 first = steps[i].section(QLatin1Char('-'), 0, 0).toLongLong();
                const qint64 last = steps[i].section(QLatin1Char('-'), 1, 1).toLongLong();
                // Ranges are inclusive. For "0-262143" the data is last-first+1 = 262144 bytes
                // taken from the absolute offset, so the chunk fits its place in the file.
                range = "bytes " + steps[i].toLatin1() + '/' + QByteArray::number(size);
                data = pattern(first, last - first + 1);
            }
            const Answer answer = putChunk(session, range, data);
            QVERIFY2(
                answer.status == statuses[i],
                qPrintable(
                    QStringLiteral("step %1: %2 %3").arg(i).arg(answer.status).arg(QString::fromUtf8(answer.body))));
            // Range reports the stored prefix as "bytes=0-N". It is empty both before anything is
            // stored and once the upload is complete.
            QCOMPARE(QString::fromLatin1(answer.header("Range")), ranges[i]);
            if (answer.status == 200) {
                const QJsonObject file = answer.json();
                // The fields given at session start decide which keys the completion answer
                // carries.
                QCOMPARE(file.keys(), (QStringList{"id", "md5Checksum", "name", "size"}));
                QCOMPARE(file.value(QStringLiteral("size")).toString(), QString::number(size));
                // The MD5 matches only if every chunk was stored at its own offset.
                const QByteArray md5 = QCryptographicHash::hash(pattern(0, size), QCryptographicHash::Md5).toHex();
                QCOMPARE(file.value(QStringLiteral("md5Checksum")).toString().toLatin1(), md5);
                // The metadata named "root" as the parent, and the file is filed under the root
                // folder's real id.
                QCOMPARE(m_emulator->file(file.value(QStringLiteral("id")).toString())->parents,
                         QStringList{DriveEmulator::rootFolderId()});
            }
        }
        // No request to a session URI needs a token.
        for (const auto& request : m_emulator->requests()) {
            // Session-URI requests must reach the server with no Authorization header, since
            // putChunk sends none.
            if (request.method == QLatin1String("PUT"))
                QVERIFY(request.header("Authorization").isEmpty());
        }
    }

    // How Google's own client library talks to a session URI: POST, totals unknown until the last chunk, and 308
    // asked for as a 200 with an override header.
    void sessionUriAsGoogleClientsUseIt_data() {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<bool>("no308");
        QTest::addColumn<QList<QByteArray>>("ranges"); // "first-last/total"; "*/total" closes without bytes
        QTest::addColumn<QList<int>>("statuses");
        QTest::newRow("POST, total unknown")
            << QByteArray("POST") << false << QList<QByteArray>{"0-262143/*", "262144-299999/300000"}
            << QList<int>{308, 200};
        QTest::newRow("PUT, total unknown")
            << QByteArray("PUT") << false << QList<QByteArray>{"0-262143/*", "262144-299999/300000"}
            << QList<int>{308, 200};
        QTest::newRow("no 308, size a multiple of the chunk")
            << QByteArray("POST") << true << QList<QByteArray>{"0-262143/*", "262144-524287/*", "*/524288"}
            << QList<int>{200, 200, 200};
        // A 100000-byte chunk with an unknown total cannot be the last one, and it is not a
        // multiple of 262144, so it is refused.
        QTest::newRow("unknown total, short middle chunk")
            << QByteArray("POST") << false << QList<QByteArray>{"0-99999/*"} << QList<int>{400};
    }
    void sessionUriAsGoogleClientsUseIt() {
        QFETCH(QByteArray, verb);
        QFETCH(bool, no308);
        QFETCH(QList<QByteArray>, ranges);
        QFETCH(QList<int>, statuses);
        // Google's client announces no length.
        QList<QPair<QString, QString>> query{{QStringLiteral("uploadType"), QStringLiteral("resumable")},
                                             {QStringLiteral("fields"), QStringLiteral("id,size,md5Checksum")}};
        DriveEmulator::Headers headers = bearer();
        headers += DriveEmulator::Headers{{"Content-Type", "application/json"}, {"X-Upload-Content-Type", "video/mp4"}};
        const Answer started =
            send("POST", url(QStringLiteral("/upload/drive/v3/files"), query), headers, R"({"name":"clip.mp4"})");
        // If the session start failed, Location is empty, the URL is invalid and the test stops
        // here.
        const QUrl session(QString::fromLatin1(started.header("Location")));
        QVERIFY(session.isValid());
        for (qsizetype i = 0; i < ranges.size(); ++i) {
            DriveEmulator::Headers chunkHeaders{{"Content-Type", "video/mp4"}};
            if (no308)
                chunkHeaders.append(qMakePair(QByteArray("X-GUploader-No-308"), QByteArray("yes")));
            QByteArray data;
            // Entries starting with '*' carry no bytes; the rest parse "first-last/total" into an
            // inclusive range.
            if (!ranges[i].startsWith('*')) {
                const qint64 first = ranges[i].split('-').at(0).toLongLong();
                const qint64 last = ranges[i].split('-').at(1).split('/').at(0).toLongLong();
                data = pattern(first, last - first + 1);
            }
            chunkHeaders.append(qMakePair(QByteArray("Content-Range"), "bytes " + ranges[i]));
            const Answer answer = send(verb, session, chunkHeaders, data);
            QVERIFY2(answer.status == statuses[i], answer.body.constData());
            const bool last = i == ranges.size() - 1;
            // Only interim answers carry the override, and only in no308 mode. In the third row,
            // the two chunk answers carry "308" and the closing answer carries nothing.
            QCOMPARE(answer.header("X-HTTP-Status-Code-Override"), QByteArray(no308 && !last ? "308" : ""));
            if (last && answer.status == 200) {
                // The size is read back from the answer because the total may have been named only
                // in the last request.
                const qint64 size = answer.json().value(QStringLiteral("size")).toString().toLongLong();
                QCOMPARE(answer.json().value(QStringLiteral("md5Checksum")).toString().toLatin1(),
                         QCryptographicHash::hash(pattern(0, size), QCryptographicHash::Md5).toHex());
            }
        }
    }

    // uploadType=multipart: metadata and content in one multipart/related body.
    void multipartUpload_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // The metadata part ends with the line break before the next delimiter, and its
        // appProperties sets the fingerprint that is read back later.
        const QByteArray json = "--b0undary\r\nContent-Type: application/json\r\n\r\n{\"name\":\"small.jpg\","
                                "\"appProperties\":{\"fingerprint\":\"f1\"}}\r\n";
        // The content is "JPEG\r\n". The "\r\n" directly before "--b0undary--" belongs to the
        // delimiter, so the stored content is six bytes.
        const QByteArray media = "--b0undary\r\nContent-Type: image/jpeg\r\n\r\nJPEG\r\n\r\n--b0undary--\r\n";
        QTest::newRow("metadata and media")
            << QByteArray("multipart/related; boundary=b0undary") << json + media << 200;
        // The boundary parameter may be quoted.
        QTest::newRow("quoted boundary") << QByteArray("multipart/related; boundary=\"b0undary\"") << json + media
                                         << 200;
        // A body with no closing delimiter is refused rather than stored up to the end of the
        // body.
        QTest::newRow("no closing delimiter") << QByteArray("multipart/related; boundary=b0undary")
                                              << json + "--b0undary\r\nContent-Type: image/jpeg\r\n\r\nJPEG" << 400;
        // Metadata alone is not enough for a multipart upload.
        QTest::newRow("media part missing")
            << QByteArray("multipart/related; boundary=b0undary") << json + "--b0undary--\r\n"
            << 400;
        QTest::newRow("not multipart") << QByteArray("application/json") << QByteArray(R"({"name":"a"})") << 400;
    }
    void multipartUpload() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        DriveEmulator::Headers headers = bearer();
        headers.append(qMakePair(QByteArray("Content-Type"), contentType));
        const Answer answer =
            send("POST",
                 url(QStringLiteral("/upload/drive/v3/files"),
                     {{"uploadType", "multipart"}, {"fields", "id,name,mimeType,size,md5Checksum,appProperties"}}),
                 headers, body);
        QVERIFY2(answer.status == status, answer.body.constData());
        if (status != 200)
            return;
        // Only the line break before the delimiter belongs to it, not to the content.
        const QByteArray content = "JPEG\r\n";
        const QJsonObject file = answer.json();
        // "JPEG\r\n" is 6 bytes, so size must read 6.
        QCOMPARE(file.value(QStringLiteral("size")).toString().toLongLong(), content.size());
        QCOMPARE(file.value(QStringLiteral("md5Checksum")).toString().toLatin1(),
                 QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
        // The mime type comes from the media part's own Content-Type.
        QCOMPARE(file.value(QStringLiteral("mimeType")).toString(), QStringLiteral("image/jpeg"));
        QCOMPARE(file.value(QStringLiteral("appProperties"))[QStringLiteral("fingerprint")].toString(),
                 QStringLiteral("f1"));
    }

    // Without fields, completion returns the default keys. The mime type comes from
    // X-Upload-Content-Type, video/mp4, even though the name ends in .wav.
    void completionWithoutFieldsGivesDefaultResource() {
        const QString session = startSession(QStringLiteral("a.wav"), 4);
        const Answer answer = putChunk(session, "bytes 0-3/4", "wave");
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.json().keys(), (QStringList{"id", "kind", "mimeType", "name"}));
        QCOMPARE(answer.json().value(QStringLiteral("mimeType")).toString(), QStringLiteral("video/mp4"));
    }

    // What a client needs to check a file by content: its fingerprint property set at upload and found by query,
    // the MD5 in listings and files.get, the trash, and damage done behind its back.
    void appPropertiesTrashAndAlteredContent() {
        // Setting the property at session start lets a later query find the file by content
        // identity rather than by name.
        const QJsonObject properties{{QStringLiteral("fingerprint"), QStringLiteral("f1")}};
        const QString session =
            startSession(QStringLiteral("clip.mp4"), 4, QStringLiteral("id,appProperties"), properties);
        const Answer done = putChunk(session, "bytes 0-3/4", "clip");
        QCOMPARE(done.status, 200);
        QCOMPARE(done.json().value(QStringLiteral("appProperties")).toObject(), properties);
        const QString id = done.json().value(QStringLiteral("id")).toString();
        // The MD5 of the four bytes "clip" that were uploaded, compared with what listings and
        // files.get report.
        const QString md5 = QString::fromLatin1(QCryptographicHash::hash("clip", QCryptographicHash::Md5).toHex());

        const QString byFingerprint = QStringLiteral("appProperties has { key='fingerprint' and value='f1' } and "
                                                     "trashed = false");
        const QList<QPair<QString, QString>> listFields{
            {QStringLiteral("fields"), QStringLiteral("files(id, size, md5Checksum, appProperties)")}};
        // Only one file carries fingerprint f1 and is not trashed.
        const QJsonArray found = list(byFingerprint, listFields).json().value(QStringLiteral("files")).toArray();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.at(0).toObject().value(QStringLiteral("md5Checksum")).toString(), md5);
        QCOMPARE(found.at(0).toObject().value(QStringLiteral("size")).toString(), QStringLiteral("4"));

        const QUrl fileUrl = url(QStringLiteral("/drive/v3/files/") + id,
                                 {{QStringLiteral("fields"), QStringLiteral("id,trashed,md5Checksum,appProperties")}});
        const Answer got = send("GET", fileUrl, bearer());
        QCOMPARE(got.status, 200);
        // files.get returns exactly the requested fields, trashed included, in sorted key order.
        QCOMPARE(got.json().keys(), (QStringList{"appProperties", "id", "md5Checksum", "trashed"}));
        QCOMPARE(send("GET", url(QStringLiteral("/drive/v3/files/1NoSuchFileAAAAAAAAAAAAAAAAA")), bearer()).status,
                 404);
        // files.get without a token is refused with 401.
        QCOMPARE(send("GET", fileUrl).status, 401);

        // Trashed: gone from queries, still there for files.get; and back again.
        DriveEmulator::Headers json = bearer();
        json.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        // PATCH returns the updated resource; a trashed file drops out of queries filtered on
        // trashed = false.
        QVERIFY(send("PATCH", fileUrl, json, R"({"trashed":true})").json().value(QStringLiteral("trashed")).toBool());
        QVERIFY(list(byFingerprint).json().value(QStringLiteral("files")).toArray().isEmpty());
        QVERIFY(send("GET", fileUrl, bearer()).json().value(QStringLiteral("trashed")).toBool());
        QCOMPARE(send("PATCH", fileUrl, json, R"({"trashed":false})").status, 200);
        QCOMPARE(list(byFingerprint).json().value(QStringLiteral("files")).toArray().size(), 1);
        // trashed must be a JSON boolean; the string "yes" is refused.
        QCOMPARE(send("PATCH", fileUrl, json, R"({"trashed":"yes"})").status, 400);
        QCOMPARE(send("PATCH", url(QStringLiteral("/drive/v3/files/1NoSuchFileAAAAAAAAAAAAAAAAA")), json,
                      R"({"trashed":true})")
                     .status,
                 404);

        // Altered content keeps its size and changes its MD5.
        QCOMPARE(send("POST", url(QStringLiteral("/_emulator/alter-content")), {}, R"({"name":"clip.mp4"})")
                     .json()
                     .value(QStringLiteral("id"))
                     .toString(),
                 id);
        // The admin call above found the file by name and returned its id. Its size stays 4 while
        // its MD5 differs from the uploaded one.
        QCOMPARE(m_emulator->file(id)->size, 4);
        QVERIFY(m_emulator->file(id)->md5 != md5);
        QCOMPARE(send("POST", url(QStringLiteral("/_emulator/alter-content")), {}, R"({"name":"none.mp4"})").status,
                 404);
    }

    void alteredContentOnDisk() {
        QTemporaryDir data;
        DriveEmulator::Options options;
        // With a data directory, stored content lives on disk under files/<id>.
        options.dataDir = data.path();
        DriveEmulator emulator(options);
        QVERIFY(emulator.start());
        const QString id = emulator.addFile(QStringLiteral("clip.mp4"), QString(), QByteArray("abcdef"));
        QCOMPARE(emulator.alterContent(id), id);
        QFile stored(data.filePath(QStringLiteral("files/") + id));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray content = stored.readAll();
        // Only the fourth byte changes and the length stays six. The literal is split because a
        // hex escape takes every hex digit after it, so "\x9bef" would be a single escape.
        QCOMPARE(content, QByteArray("abc\x9b"
                                     "ef"));
        // The recorded MD5 is recomputed from the altered bytes on disk.
        QCOMPARE(emulator.file(id)->md5,
                 QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()));
    }

    void lostSession() {
        const QString session = startSession(QStringLiteral("clip.mp4"), 600000);
        QCOMPARE(putChunk(session, "bytes 0-262143/600000", pattern(0, 262144)).status, 308);
        // After the session is forgotten, both progress queries and further chunks must get 404
        // despite the 308 received before.
        m_emulator->forgetSession(session);
        QCOMPARE(putChunk(session, "bytes */600000", {}).status, 404);
        QCOMPARE(putChunk(session, "bytes 262144-524287/600000", pattern(262144, 262144)).status, 404);
        QString unknown = session;
        // Inserting X changes the upload id into one the emulator never issued, which also gives
        // 404.
        unknown.replace(QLatin1String("upload_id="), QLatin1String("upload_id=X"));
        QCOMPARE(putChunk(unknown, "bytes */600000", {}).status, 404);
    }

    // Without a given body, the reason defaults by status: 503 gives backendError, 403 gives
    // forbidden and 429 gives rateLimitExceeded. Retry-After is returned only when it was
    // configured. A given body is sent unchanged.
    void injectedStatuses_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<QString>("reason");
        QTest::newRow("503") << 503 << QByteArray() << QByteArray() << "backendError";
        QTest::newRow("bare 403: no rate limit") << 403 << QByteArray() << QByteArray() << "forbidden";
        QTest::newRow("429 with Retry-After") << 429 << QByteArray() << QByteArray("7") << "rateLimitExceeded";
        QTest::newRow("403 given body")
            << 403
            << QByteArray(R"({"error":{"code":403,"message":"User rate limit exceeded.","errors":[{"domain":)"
                          R"("usageLimits","reason":"userRateLimitExceeded","message":"User rate limit exceeded."}]}})")
            << QByteArray() << "userRateLimitExceeded";
    }
    void injectedStatuses() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, retryAfter);
        QFETCH(QString, reason);
        const QString session = startSession(QStringLiteral("clip.mp4"), 600000);
        DriveEmulator::Headers headers;
        if (!retryAfter.isEmpty())
            headers.append({"Retry-After", retryAfter});
        m_emulator->failNext(2, QStringLiteral("PUT"), QStringLiteral("/upload/*"), status, body, headers);
        for (int i = 0; i < 2; ++i) {
            const Answer failed = putChunk(session, "bytes 0-262143/600000", pattern(0, 262144));
            QCOMPARE(failed.status, status);
            QCOMPARE(failed.header("Retry-After"), retryAfter);
            const QJsonObject error = failed.json().value(QStringLiteral("error")).toObject();
            QCOMPARE(error.value(QStringLiteral("code")).toInt(), status);
            QCOMPARE(error["errors"].toArray().at(0).toObject().value(QStringLiteral("reason")).toString(), reason);
        }
        // The failures kept nothing; the third try goes through.
        QCOMPARE(putChunk(session, "bytes */600000", {}).header("Range"), QByteArray());
        // After the two injected failures the same chunk is stored normally.
        QCOMPARE(putChunk(session, "bytes 0-262143/600000", pattern(0, 262144)).status, 308);
        // Other methods and paths were never matched.
        QCOMPARE(list(QString()).status, 200);
    }

    // Google's limits, each switched on by its admin call, met by the request it concerns.
    void googleLimits_data() {
        QTest::addColumn<AdminCalls>("calls");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("expected"); // in the answer's body
        // The session start declares 600000 bytes, which does not fit within a limit of 500000.
        QTest::newRow("quota, session start")
            << AdminCalls{{"quota", R"({"limit": 500000})"}} << "start" << 403 << QByteArray("storageQuotaExceeded");
        // Usage elsewhere counts toward the limit: 1000000-500000 leaves 500000, which is less
        // than the 600000 declared.
        QTest::newRow("quota, others' usage counts")
            << AdminCalls{{"quota", R"({"limit": 1000000, "usageElsewhere": 500000})"}} << "start" << 403
            << QByteArray("storageQuotaExceeded");
        // 262144 bytes are already stored; the next chunk would bring the total to 524288, above
        // 400000, so it is refused.
        QTest::newRow("quota, chunk that crosses it")
            << AdminCalls{{"quota", R"({"limit": 400000})"}} << "chunk" << 403 << QByteArray("storageQuotaExceeded");
        // 524288 fits under 600000, so the chunk is stored and answered with 308.
        QTest::newRow("quota with room") << AdminCalls{{"quota", R"({"limit": 600000})"}} << "chunk" << 308
                                         << QByteArray();
        QTest::newRow("bare 403") << AdminCalls{{"fail", R"({"status": 403, "path": "/drive/v3/files"})"}} << "list"
                                  << 403 << QByteArray(R"("reason":"forbidden")");
        QTest::newRow("403 with a reason")
            << AdminCalls{{"fail", R"({"status": 403, "path": "/drive/v3/files", "reason": "userRateLimitExceeded"})"}}
            << "list" << 403
            << QByteArray(
                   R"("domain":"usageLimits","message":"User Rate Limit Exceeded","reason":"userRateLimitExceeded")");
        QTest::newRow("token endpoint 503") << AdminCalls{{"fail", R"({"status": 503, "path": "/token"})"}} << "refresh"
                                            << 503 << QByteArray(R"("error":"internal_failure")");
        QTest::newRow("revoked, refresh")
            << AdminCalls{{"revoke", "{}"}} << "refresh" << 400 << QByteArray("Token has been expired or revoked.");
        // Revoking account "a" stops the access token minted without an account name, so the
        // default account is "a".
        QTest::newRow("revoked, access token")
            << AdminCalls{{"revoke", R"({"account": "a"})"}} << "list" << 401 << QByteArray("authError");
        QTest::newRow("other account revoked")
            << AdminCalls{{"revoke", R"({"account": "b"})"}} << "refresh" << 200 << QByteArray("access_token");
        // With a refresh-token lifetime of 604800 seconds, advancing the clock by exactly that
        // much makes the token invalid. Advancing by 86400 in the next row leaves it valid.
        QTest::newRow("testing mode, a week later") << AdminCalls{{"refresh-token-lifetime", R"({"seconds": 604800})"},
                                                                  {"advance-clock", R"({"seconds": 604800})"}}
                                                    << "refresh" << 400 << QByteArray(R"("error":"invalid_grant")");
        QTest::newRow("testing mode, a day later") << AdminCalls{{"refresh-token-lifetime", R"({"seconds": 604800})"},
                                                                 {"advance-clock", R"({"seconds": 86400})"}}
                                                   << "refresh" << 200 << QByteArray("access_token");
        // A session exactly 3600 seconds old is already gone, while one 3000 seconds old still
        // takes chunks.
        QTest::newRow("session expired") << AdminCalls{{"session-lifetime", R"({"seconds": 3600})"},
                                                       {"advance-clock", R"({"seconds": 3600})"}}
                                         << "chunk" << 404 << QByteArray();
        QTest::newRow("session young enough")
            << AdminCalls{{"session-lifetime", R"({"seconds": 3600})"}, {"advance-clock", R"({"seconds": 3000})"}}
            << "chunk" << 308 << QByteArray();
        // With visibility enforced, a folder the app did not create is hidden from files.get, from
        // use as a parent and from listings, until open-with-app grants it.
        QTest::newRow("web folder hidden") << AdminCalls{{"visibility", R"({"enforced": true})"}} << "get" << 404
                                           << QByteArray("File not found: WEB.");
        QTest::newRow("web folder hidden, as parent") << AdminCalls{{"visibility", R"({"enforced": true})"}}
                                                      << "create in" << 404 << QByteArray("File not found: WEB.");
        QTest::newRow("web folder hidden, from listings")
            << AdminCalls{{"visibility", R"({"enforced": true})"}} << "list" << 200 << QByteArray(R"("files":[])");
        QTest::newRow("web folder opened with the app")
            << AdminCalls{{"visibility", R"({"enforced": true})"}, {"open-with-app", R"({"id": "WEB"})"}} << "get"
            << 200 << QByteArray(R"("trashed":false)");
        QTest::newRow("web folder visible by default")
            << AdminCalls{} << "create in" << 200 << QByteArray("drive#file");
        // Trashing through the admin call keeps the folder reachable by id, with trashed true.
        // Deleting it removes it, giving 404.
        QTest::newRow("trashed in the web page")
            << AdminCalls{{"trash", R"({"id": "WEB"})"}} << "get" << 200 << QByteArray(R"("trashed":true)");
        QTest::newRow("deleted in the web page")
            << AdminCalls{{"delete", R"({"id": "WEB"})"}} << "get" << 404 << QByteArray("File not found: WEB.");
    }
    void googleLimits() {
        QFETCH(AdminCalls, calls);
        QFETCH(QString, probe);
        QFETCH(int, status);
        QFETCH(QByteArray, expected);
        const DriveEmulator::Tokens tokens = m_emulator->mintTokens();
        m_token = tokens.accessToken;
        // Account "b" must have tokens so that the row revoking "b" leaves the default account's
        // refresh working.
        m_emulator->mintTokens(QStringLiteral("b"));
        const QString web = m_emulator->createFolder(QStringLiteral("Made in the web page"));
        // The first 262144 bytes are stored before the admin calls, so chunk probes send the
        // second chunk, and the refused case can check that only the first remains.
        const QString session = startSession(QStringLiteral("clip.mp4"), 600000);
        QCOMPARE(putChunk(session, "bytes 0-262143/600000", pattern(0, 262144)).status, 308);
        // The pairs are copied, so the placeholder replacement leaves the row data untouched.
        for (auto [action, body] : calls) {
            body.replace("WEB", web.toLatin1());
            QCOMPARE(send("POST", url(QStringLiteral("/_emulator/") + action), {}, body).status, 200);
        }

        Answer answer;
        const DriveEmulator::Headers json{{"Content-Type", "application/json"}};
        if (probe == QLatin1String("start")) {
            // The start probe declares 600000 bytes, the size the quota rows compare with.
            answer = send("POST", url(QStringLiteral("/upload/drive/v3/files"), {{"uploadType", "resumable"}}),
                          bearer() + json + DriveEmulator::Headers{{"X-Upload-Content-Length", "600000"}},
                          R"({"name":"big.mp4"})");
        } else if (probe == QLatin1String("chunk")) {
            answer = putChunk(session, "bytes 262144-524287/600000", pattern(262144, 262144));
        } else if (probe == QLatin1String("list")) {
            answer = list(QStringLiteral("name = 'Made in the web page'"));
        } else if (probe == QLatin1String("refresh")) {
            answer = token({{QStringLiteral("client_id"), DriveEmulator::defaultClientId()},
                            {QStringLiteral("client_secret"), DriveEmulator::defaultClientSecret()},
                            {QStringLiteral("refresh_token"), tokens.refreshToken},
                            {QStringLiteral("grant_type"), QStringLiteral("refresh_token")}});
        } else if (probe == QLatin1String("get")) {
            answer = send("GET", url(QStringLiteral("/drive/v3/files/") + web, {{"fields", "id,trashed"}}), bearer());
        } else if (probe == QLatin1String("create in")) {
            answer = send("POST", url(QStringLiteral("/drive/v3/files")), bearer() + json,
                          R"({"name":"2024-05-01","mimeType":"application/vnd.google-apps.folder","parents":[")" +
                              web.toLatin1() + R"("]})");
        }
        expected.replace("WEB", web.toLatin1());
        // The status must match and the body must contain the expected text; both messages show
        // the body on failure.
        QVERIFY2(answer.status == status, answer.body.constData());
        QVERIFY2(answer.body.contains(expected), answer.body.constData());
        if (status == 403 && probe == QLatin1String("chunk")) {
            // The refused chunk kept nothing.
            QCOMPARE(putChunk(session, "bytes */600000", {}).header("Range"), QByteArray("bytes=0-262143"));
        }
    }

    // A second Google account: its own user, its own root, none of the other's files.
    void accountsAndAbout() {
        const QString mine = m_emulator->createFolder(QStringLiteral("DJI_Media"));
        const QString theirs =
            m_emulator->createFolder(QStringLiteral("DJI_Media"), DriveEmulator::rootFolderIdOf(QStringLiteral("b")));
        // Account b's usage: 1000 bytes elsewhere plus the 300-byte clip plus the 200-byte trashed
        // file make 1500, of which 500 is in Drive and 200 in the trash.
        m_emulator->setStorageQuota(QStringLiteral("b"), 15'000'000'000, 1000);
        m_emulator->addFile(QStringLiteral("clip.mp4"), theirs, QByteArray(300, 'x'));
        const QString other = m_emulator->addFile(QStringLiteral("old.mp4"), theirs, QByteArray(200, 'y'));
        QVERIFY(m_emulator->trashFile(other));
        const QString tokenA = m_token;
        const QString tokenB = m_emulator->mintTokens(QStringLiteral("b")).accessToken;

        const QUrl about = url(QStringLiteral("/drive/v3/about"), {{"fields", "user,storageQuota"}});
        const QJsonObject a = send("GET", about, bearer()).json();
        QCOMPARE(a.keys(), (QStringList{"storageQuota", "user"}));
        QCOMPARE(a.value("user")["emailAddress"].toString(), m_emulator->account().emailAddress);
        // The default account has no quota set, so no limit key appears and its usage reads "0".
        QVERIFY(!a.value("storageQuota").toObject().contains(QStringLiteral("limit"))); // unlimited
        QCOMPARE(a.value("storageQuota")["usage"].toString(), QStringLiteral("0"));
        m_token = tokenB;
        const QJsonObject b = send("GET", about, bearer()).json();
        QCOMPARE(b.value("user")["emailAddress"].toString(), m_emulator->account(QStringLiteral("b")).emailAddress);
        QVERIFY(b.value("user")["permissionId"].toString() != a.value("user")["permissionId"].toString());
        QCOMPARE(
            b.value("storageQuota").toObject(),
            (QJsonObject{
                {"limit", "15000000000"}, {"usage", "1500"}, {"usageInDrive", "500"}, {"usageInDriveTrash", "200"}}));
        // about requires fields, and an unknown field is refused as well.
        QCOMPARE(send("GET", url(QStringLiteral("/drive/v3/about")), bearer()).status, 400); // fields required
        QCOMPARE(send("GET", url(QStringLiteral("/drive/v3/about"), {{"fields", "colour"}}), bearer()).status, 400);

        // Each sees its own folder under "root" and not the other's by id.
        const QString q = QStringLiteral("name = 'DJI_Media' and 'root' in parents and trashed = false");
        // Uses whatever m_token holds at call time, so the same lambda lists either account's
        // root.
        const auto ids = [&] {
            QStringList result;
            for (const QJsonValue& file : list(q).json().value(QStringLiteral("files")).toArray())
                result << file.toObject().value(QStringLiteral("id")).toString();
            return result;
        };
        QCOMPARE(ids(), QStringList{theirs});
        // Account b cannot reach account a's folder by id.
        QCOMPARE(send("GET", url(QStringLiteral("/drive/v3/files/") + mine), bearer()).status, 404);
        const QString session = startSession(QStringLiteral("b.mp4"), 4);
        // This 4-byte upload as b raises b's Drive usage from 500 to 504, while the default
        // account stays at 0.
        QCOMPARE(putChunk(session, "bytes 0-3/4", "bbbb").status, 200);
        m_token = tokenA;
        QCOMPARE(ids(), QStringList{mine});
        QCOMPARE(send("GET", url(QStringLiteral("/drive/v3/files/") + theirs), bearer()).status, 404);
        QCOMPARE(m_emulator->usageInDrive(QStringLiteral("b")), 504);
        QCOMPARE(m_emulator->usageInDrive(), 0);

        // Signing in through the browser step as the account named for it.
        m_emulator->setAuthorizationAccount(QStringLiteral("b"));
        const QUrlQuery redirected = authorize(rfcChallenge);
        const Answer exchanged =
            token({{QStringLiteral("code"), redirected.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded)},
                   {QStringLiteral("client_id"), DriveEmulator::defaultClientId()},
                   {QStringLiteral("client_secret"), DriveEmulator::defaultClientSecret()},
                   {QStringLiteral("redirect_uri"), DriveEmulator::redirectUri()},
                   {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                   {QStringLiteral("code_verifier"), rfcVerifier}});
        m_token = exchanged.json().value(QStringLiteral("access_token")).toString();
        QCOMPARE(ids(), QStringList{theirs});
    }

    void droppedConnection_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<qint64>("after");
        // The connection is cut after 100000 body bytes, or at once with 0. The GET row cuts a
        // listing.
        QTest::newRow("chunk upload") << QByteArray("PUT") << qint64(100000);
        QTest::newRow("chunk upload at once") << QByteArray("PUT") << qint64(0);
        QTest::newRow("folder list") << QByteArray("GET") << qint64(0);
    }
    void droppedConnection() {
        QFETCH(QByteArray, method);
        QFETCH(qint64, after);
        const QString session = startSession(QStringLiteral("clip.mp4"), 600000);
        // Clearing the log makes the cut request the only recorded one.
        m_emulator->clearRequests();
        m_emulator->dropConnectionDuringNextBody(QString::fromLatin1(method), {}, after);
        const Answer dropped =
            method == "PUT" ? putChunk(session, "bytes 0-524287/600000", pattern(0, 524288)) : list(QString());
        // Qt labels the broken answer as a lost connection or as the 503 its headers began with.
        QVERIFY2(dropped.error == QNetworkReply::RemoteHostClosedError ||
                     dropped.error == QNetworkReply::ServiceUnavailableError,
                 qPrintable(QString::number(dropped.error)));
        const auto recorded = m_emulator->requests();
        QVERIFY2(
            recorded.size() == 1,
            qPrintable(
                QStringLiteral("%1 %2 %3").arg(recorded.size()).arg(recorded.last().status).arg(recorded.last().path)));
        // A request cut off mid-answer is logged with status 0.
        QCOMPARE(recorded.first().status, 0);
        // Nothing of the cut request was kept, and the next request is served again.
        const Answer status = putChunk(session, "bytes */600000", {});
        QCOMPARE(status.status, 308);
        // No Range means nothing of the cut chunk was stored. In the GET row the session simply
        // never had bytes.
        QCOMPARE(status.header("Range"), QByteArray());
    }

    void keepOnlyPartOfChunk() {
        const QString session = startSession(QStringLiteral("clip.mp4"), 300000);
        // Of the next chunk, only the first 100000 bytes are kept, and the answer reports
        // "bytes=0-99999". The client then resends from 100000, and the whole must hash like
        // pattern(0, 300000).
        m_emulator->keepOnlyBytesOfNextChunk(100000);
        const Answer partial = putChunk(session, "bytes 0-299999/300000", pattern(0, 300000));
        QCOMPARE(partial.status, 308);
        QCOMPARE(partial.header("Range"), QByteArray("bytes=0-99999"));
        const Answer rest = putChunk(session, "bytes 100000-299999/300000", pattern(100000, 200000));
        QCOMPARE(rest.status, 200);
        const QString id = rest.json().value(QStringLiteral("id")).toString();
        QCOMPARE(m_emulator->file(id)->md5,
                 QString::fromLatin1(QCryptographicHash::hash(pattern(0, 300000), QCryptographicHash::Md5).toHex()));
    }

    void latencyAndBandwidth() {
        // Every answer is delayed by 150 ms, so even a plain listing takes at least that long.
        m_emulator->setLatencyMs(150);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(list(QString()).status, 200);
        QVERIFY(timer.elapsed() >= 150);
        m_emulator->setLatencyMs(0);

        // 2 MiB at 80 Mbit/s take at least 0.2 s.
        const QString session = startSession(QStringLiteral("clip.mp4"), 4 << 20);
        m_emulator->setBandwidthMbps(80);
        timer.restart();
        QCOMPARE(putChunk(session, "bytes 0-2097151/4194304", pattern(0, 2 << 20)).status, 308);
        QVERIFY2(timer.elapsed() >= 200, qPrintable(QString::number(timer.elapsed())));
    }

    void requestsAreRecorded() {
        // Clearing the log leaves exactly the session start and one chunk to inspect.
        m_emulator->clearRequests();
        const QString session = startSession(QStringLiteral("clip.mp4"), 262144 * 2);
        putChunk(session, "bytes 0-262143/524288", pattern(0, 262144));
        const auto requests = m_emulator->requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].method, QStringLiteral("POST"));
        QCOMPARE(requests[0].queryItem(QStringLiteral("uploadType")), QStringLiteral("resumable"));
        // Recorded header lookups ignore case, so the lower-case name finds
        // X-Upload-Content-Length.
        QCOMPARE(requests[0].header("x-upload-content-length"), QByteArray("524288"));
        QCOMPARE(requests[0].status, 200);
        QCOMPARE(requests[1].header("Content-Range"), QByteArray("bytes 0-262143/524288"));
        // bodySize is the byte count received, here 262144.
        QCOMPARE(requests[1].bodySize, 262144);
        QCOMPARE(requests[1].status, 308);
        // The printed state keeps bearer tokens out.
        QVERIFY(!m_emulator->stateJson().contains(m_token.toLatin1()));
    }
};

// Runs the tests under a QCoreApplication without a GUI. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestDriveEmulator)
#include "TestDriveEmulator.moc"
