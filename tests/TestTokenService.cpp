/*
 * Tests how `AuthManager` gets and renews access tokens against a Drive emulator that also serves
 * the token endpoint. The emulator starts once for the whole class, and each test gets a fresh
 * `TestEnvironment`. `signedInManager` builds a manager over an in-memory secret store and can
 * give it a stored expiry. It gives the manager a clock read from `m_now`, and a retry wait that
 * records each delay and returns at once. The tests then script the emulator's replies, move the
 * clock, and check the returned token or error, the stored config and secrets, the published
 * state, and the number of `/token` requests. Also covered: formatting and parsing of expiry text,
 * and form encoding.
 */
#include "account/AuthManager.h"
#include "account/TokenEndpointClient.h"
#include "account/TokenExpiry.h"
#include "common/Endpoints.h"
#include "common/NetworkError.h"
#include "support/AwaitTask.h"
#include "support/EmulatorFixture.h"
#include "support/MemorySecretStore.h"
#include "support/TestEnvironment.h"

#include <DriveEmulator.h>

#include <QCoro/QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace {

// Has a fractional part, so every expiry formatted from it carries one as well.
const double startTime = 1765000000.375;

// Runs the action and returns the localized description of the `TidemarkError` it throws, or an
// empty string if it throws none. Other exception types are not caught and propagate.
QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const TidemarkError& error) {
        return error.localizedDescription();
    }
    return {};
}

QString notAuthenticated() {
    return AuthError(AuthError::Kind::notAuthenticated).localizedDescription();
}

QString signInExpired() {
    return AuthError(AuthError::Kind::signInExpired).localizedDescription();
}

// Counts the requests to `/token` that the emulator has recorded, which is how the tests tell
// whether a refresh reached the server.
int tokenRequests(const DriveEmulator& emulator) {
    int count = 0;
    for (const auto& request : emulator.requests())
        count += request.path == QLatin1String("/token") ? 1 : 0;
    return count;
}

} // namespace

class TestTokenService : public QObject {
    Q_OBJECT

    std::unique_ptr<EmulatorFixture> m_google;
    // Points into the fixture held by `m_google`; it is not owned here.
    DriveEmulator* m_emulator = nullptr;
    std::unique_ptr<TestEnvironment> m_env;
    std::shared_ptr<MemorySecretStore> m_store;
    // The time the managers see, read through the clock set in `signedInManager`; a test moves
    // time by assigning to it.
    double m_now = startTime;
    // The delay the manager asked for on each retry. The retry wait returns at once, so a test
    // that retries does not sleep.
    QList<double> m_retryWaits;

    // A manager signed in to the emulator with the given stored expiry text (absent: none).
    std::unique_ptr<AuthManager> signedInManager(const std::optional<QString>& expiry,
                                                 const QString& accessToken = QStringLiteral("stored-token")) {
        // A fresh store on every call, holding the emulator's client secret, the given access
        // token and a newly minted refresh token.
        m_store = std::make_shared<MemorySecretStore>();
        const DriveEmulator::Tokens tokens = m_emulator->mintTokens();
        m_store->items = {{QStringLiteral("client_secret"), DriveEmulator::defaultClientSecret()},
                          {QStringLiteral("access_token"), accessToken},
                          {QStringLiteral("refresh_token"), tokens.refreshToken}};
        auto manager = std::make_unique<AuthManager>(m_store);
        awaitTask(manager->ready());
        manager->setClientId(DriveEmulator::defaultClientId());
        // With an expiry, the file is written and then a second manager is built over the same
        // store. Only the second one has loaded the expiry, and it replaces the first.
        if (expiry) {
            // Written through the file, as a previous run would have left it.
            QFile file(manager->storagePath());
            file.open(QIODevice::WriteOnly);
            file.write(QJsonDocument(QJsonObject{{QStringLiteral("clientId"), DriveEmulator::defaultClientId()},
                                                 {QStringLiteral("tokenExpiry"), *expiry}})
                           .toJson());
            file.close();
            manager = std::make_unique<AuthManager>(m_store);
            awaitTask(manager->ready());
        }
        // The clock and the retry wait are set after any rebuild, so they apply to the manager
        // that is returned.
        manager->setClock([this] { return m_now; });
        manager->setRetryWait([this](double seconds) -> QCoro::Task<void> {
            m_retryWaits.append(seconds);
            co_return;
        });
        // Clears the requests made while setting up, so that `tokenRequests` counts only what the
        // test itself causes.
        m_emulator->clearRequests();
        return manager;
    }

private Q_SLOTS:
    void initTestCase() {
        m_google = std::make_unique<EmulatorFixture>();
        // A start failure ends the case here, before `m_emulator` is set.
        QVERIFY(m_google->start());
        m_emulator = &m_google->drive();
        // The built-in secret needs form encoding: '+' and '/' would be misread unescaped.
        QVERIFY(DriveEmulator::defaultClientSecret().contains(QLatin1Char('+')));
        QVERIFY(DriveEmulator::defaultClientSecret().contains(QLatin1Char('/')));
    }
    // Runs before each test: a new environment, the clock back at `startTime`, and no recorded
    // waits.
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        m_now = startTime;
        m_retryWaits.clear();
    }
    void cleanup() { m_env.reset(); }

    // Each row must round-trip: `format` gives the exact text, and `parse` gives back the same
    // double. A whole number keeps ".0", and 0.1 + 0.2 prints the shortest digits that read back
    // to the same value.
    void expiryText_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1765003600.0 << QStringLiteral("1765003600.0");
        QTest::newRow("quarter") << 1765003600.25 << QStringLiteral("1765003600.25");
        QTest::newRow("shortest round trip") << 0.1 + 0.2 << QStringLiteral("0.30000000000000004");
        QTest::newRow("microseconds") << 1765003599.123456 << QStringLiteral("1765003599.123456");
    }
    void expiryText() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(TokenExpiry::format(seconds), text);
        QCOMPARE(TokenExpiry::parse(text), std::optional<double>(seconds));
    }

    // `parse` accepts an integer, an exponent and a leading '+'. It rejects empty text, any
    // surrounding blank, words and a doubled sign.
    void expiryParsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("seconds");
        QTest::newRow("integer") << QStringLiteral("12") << true << 12.0;
        QTest::newRow("exponent") << QStringLiteral("1.5e3") << true << 1500.0;
        QTest::newRow("plus sign") << QStringLiteral("+7.5") << true << 7.5;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("leading blank") << QStringLiteral(" 12.0") << false << 0.0;
        QTest::newRow("trailing blank") << QStringLiteral("12.0 ") << false << 0.0;
        QTest::newRow("word") << QStringLiteral("soon") << false << 0.0;
        QTest::newRow("two signs") << QStringLiteral("+-3") << false << 0.0;
    }
    void expiryParsing() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, seconds);
        QCOMPARE(TokenExpiry::parse(text), valid ? std::optional<double>(seconds) : std::nullopt);
    }

    // Unreserved characters pass unchanged and reserved ones become uppercase %XX. A space becomes
    // %20, not '+'. Letters outside ASCII, such as é and 令, stay as raw UTF-8, while the symbol €
    // is escaped.
    void formEncoding_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("unreserved") << QStringLiteral("aZ09-._~") << QByteArray("aZ09-._~");
        QTest::newRow("plus and slash") << QStringLiteral("a+b/c") << QByteArray("a%2Bb%2Fc");
        QTest::newRow("query syntax") << QStringLiteral("a b&c=d?%") << QByteArray("a%20b%26c%3Dd%3F%25");
        QTest::newRow("unicode letters stay") << QStringLiteral("é令") << QStringLiteral("é令").toUtf8();
        QTest::newRow("unicode symbol escaped") << QStringLiteral("€") << QByteArray("%E2%82%AC");
    }
    void formEncoding() {
        QFETCH(QString, value);
        QFETCH(QByteArray, encoded);
        // Keys are encoded like values ("g t" becomes `g%20t`), an empty value still gives `key=`,
        // and the pairs are joined with '&' in the order given.
        QCOMPARE(TokenEndpointClient::encodeForm({{QStringLiteral("k"), value}, {QStringLiteral("g t"), QString()}}),
                 "k=" + encoded + "&g%20t=");
    }

    void storedTokenOrRefresh_data() {
        QTest::addColumn<QString>("expiry"); // "<none>": no expiry stored
        QTest::addColumn<double>("clockOffset");
        QTest::addColumn<bool>("forced"); // Drive refused the stored token
        QTest::addColumn<bool>("refreshes");
        // The stored expiry is `startTime`, and `clockOffset` places the clock relative to it. At
        // −61 the stored token is used; at −60 it is refreshed, so the margin is 60 s and a token
        // exactly 60 s from expiry counts as due.
        const QString stored = TokenExpiry::format(startTime);
        QTest::newRow("61 s before expiry") << stored << -61.0 << false << false;
        QTest::newRow("60 s before expiry") << stored << -60.0 << false << true;
        QTest::newRow("expired") << stored << 10.0 << false << true;
        // An expiry that is empty, has a trailing blank or is absent cannot be parsed, so the
        // token is refreshed even with an hour still left.
        QTest::newRow("empty expiry") << QString() << -3600.0 << false << true;
        QTest::newRow("expiry with a blank") << stored + QLatin1Char(' ') << -3600.0 << false << true;
        QTest::newRow("no expiry") << QStringLiteral("<none>") << -3600.0 << false << true;
        // `refreshAccessToken` renews the token when Drive has refused it, even 3000 s before the
        // stored expiry.
        QTest::newRow("refused long before expiry") << stored << -3000.0 << true << true;
    }
    void storedTokenOrRefresh() {
        QFETCH(QString, expiry);
        QFETCH(double, clockOffset);
        QFETCH(bool, forced);
        QFETCH(bool, refreshes);
        auto manager =
            signedInManager(expiry == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(expiry));
        m_now = startTime + clockOffset;
        QSignalSpy published(manager.get(), &AuthManager::isAuthenticatedChanged);

        const QString token = awaitTask(forced ? manager->refreshAccessToken() : manager->getValidAccessToken());
        QCOMPARE(tokenRequests(*m_emulator), refreshes ? 1 : 0);
        if (!refreshes) {
            QCOMPARE(token, QStringLiteral("stored-token"));
            return;
        }
        // The secret holds "+" and "/": the emulator accepts it only when sent as %2B and %2F.
        QVERIFY(token != QStringLiteral("stored-token"));
        QCOMPARE(manager->config().accessToken, std::optional<QString>(token));
        // The new expiry is recorded as one hour after the clock at the moment of the refresh.
        QCOMPARE(manager->config().tokenExpiry, std::optional<QString>(TokenExpiry::format(m_now + 3600)));
        QCOMPARE(published.count(), 0); // a refresh republishes nothing
        // The new access token appears in the secret store only after the flush.
        awaitTask(manager->flushSecrets());
        QCOMPARE(m_store->items.value(QStringLiteral("access_token")), token);
        const auto request = m_emulator->requests().constFirst();
        QCOMPARE(request.method, QStringLiteral("POST"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // The refreshed token is used until 60 s before its expiry.
        m_now += 3600 - 61;
        QCOMPARE(awaitTask(manager->getValidAccessToken()), token);
        QCOMPARE(tokenRequests(*m_emulator), 1);
    }

    void refreshAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("token"); // empty: notAuthenticated expected
        QTest::addColumn<bool>("expiryStored");
        // The first two rows are error statuses and the next four are 200 replies with no usable
        // string `access_token`. All of them must end in `notAuthenticated` and leave the config
        // as it was.
        QTest::newRow("client refused") << 401 << QByteArray(R"({"error":"invalid_client"})") << QString() << false;
        QTest::newRow("bad request") << 400 << QByteArray(R"({"error":"invalid_request"})") << QString() << false;
        QTest::newRow("empty object") << 200 << QByteArray("{}") << QString() << false;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << QString() << false;
        QTest::newRow("array") << 200 << QByteArray(R"([{"access_token":"x"}])") << QString() << false;
        QTest::newRow("token of the wrong type") << 200 << QByteArray(R"({"access_token":5})") << QString() << false;
        // A token without `expires_in` is returned, but the old expiry stays. With `expires_in` of
        // 3599.5, the new expiry is `startTime` + 3599.5. A `refresh_token` in the reply does not
        // replace the stored one.
        QTest::newRow("no expires_in") << 200 << QByteArray(R"({"access_token":"N"})") << QStringLiteral("N") << false;
        QTest::newRow("fraction, refresh token ignored")
            << 200 << QByteArray(R"({"access_token":"N","expires_in":3599.5,"refresh_token":"other"})")
            << QStringLiteral("N") << true;
    }
    void refreshAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, token);
        QFETCH(bool, expiryStored);
        // An expiry 100 s in the past, so the first call always goes to the token endpoint.
        const QString oldExpiry = TokenExpiry::format(startTime - 100);
        auto manager = signedInManager(oldExpiry);
        const AuthConfig before = manager->config();
        // Replaces only the next POST to `/token` with this status and body.
        m_emulator->failNext(1, QStringLiteral("POST"), QStringLiteral("/token"), status, body,
                             {{"Content-Type", "application/json"}});

        if (token.isEmpty()) {
            QCOMPARE(errorOf([&] { awaitTask(manager->getValidAccessToken()); }), notAuthenticated());
            QVERIFY(manager->config() == before); // nothing cleared
            QVERIFY(manager->isAuthenticated());
            return;
        }
        QCOMPARE(awaitTask(manager->getValidAccessToken()), token);
        QCOMPARE(manager->config().refreshToken, before.refreshToken);
        QCOMPARE(manager->config().tokenExpiry,
                 std::optional<QString>(expiryStored ? TokenExpiry::format(startTime + 3599.5) : oldExpiry));
        if (!expiryStored) {
            // The old expiry stays, so the next call refreshes again.
            awaitTask(manager->getValidAccessToken());
            QCOMPARE(tokenRequests(*m_emulator), 2);
        }
    }

    // The refresh answer arrives after the account changed: here, in another process sharing the file and the
    // secret store, or by a new sign-in there. It is dropped; nothing of it is stored.
    void answerAfterTheAccountChangedIsDropped_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("signed out here") << QStringLiteral("signOutHere");
        QTest::newRow("signed out by another process") << QStringLiteral("signOutElsewhere");
        QTest::newRow("signed in again elsewhere") << QStringLiteral("signInElsewhere");
    }
    void answerAfterTheAccountChangedIsDropped() {
        QFETCH(QString, change);
        // The stored expiry is already past, so the request is a refresh.
        auto manager = signedInManager(TokenExpiry::format(startTime - 100));
        // The delay keeps the refresh in flight while the change below happens. The refresh is
        // started before the change and awaited only after it.
        m_emulator->setLatencyMs(600);
        QCoro::Task<QString> refresh = manager->getValidAccessToken();
        if (change == QLatin1String("signOutHere")) {
            manager->signOut();
        } else {
            // A second manager over the same secret store plays the other process.
            AuthManager other(m_store);
            awaitTask(other.ready());
            if (change == QLatin1String("signOutElsewhere"))
                other.signOut();
            else
                awaitTask(m_store->write(QStringLiteral("refresh_token"), QStringLiteral("the next account's")));
            // The other manager's change reaches the shared store with this flush, while the
            // refresh is still waiting for its reply.
            awaitTask(other.flushSecrets());
        }
        const QString error = errorOf([&] { awaitTask(std::move(refresh)); });
        m_emulator->setLatencyMs(0);
        QCOMPARE(error, notAuthenticated());
        // Exactly one `/token` request was made, so the reply did arrive and the manager chose not
        // to use it.
        QCOMPARE(tokenRequests(*m_emulator), 1); // the answer came, and was dropped
        // After a sign-out the store's access token is empty. After a sign-in elsewhere it is
        // still "stored-token", because the dropped reply overwrote nothing.
        QCOMPARE(m_store->items.value(QStringLiteral("access_token")),
                 change == QLatin1String("signInElsewhere") ? QStringLiteral("stored-token") : QString());
        QVERIFY(!manager->config().tokenExpiry ||
                *manager->config().tokenExpiry == TokenExpiry::format(startTime - 100));
        if (change != QLatin1String("signInElsewhere"))
            QTRY_VERIFY(!manager->isAuthenticated());
    }

    // Google refuses the refresh token (revoked, or a testing-mode grant a week old): the dead tokens go, the account
    // needs a new sign-in, and every process sharing the account sees it. A new sign-in or a sign-out ends it.
    void refusedRefreshTokenNeedsSignIn_data() {
        QTest::addColumn<QString>("end");
        QTest::newRow("signed out") << QStringLiteral("signOut");
        QTest::newRow("signed in again") << QStringLiteral("signIn");
    }
    void refusedRefreshTokenNeedsSignIn() {
        QFETCH(QString, end);
        auto manager = signedInManager(TokenExpiry::format(startTime - 100));
        QSignalSpy needs(manager.get(), &AuthManager::needsSignInChanged);
        // The `invalid_grant` refusal, as the endpoint sends it.
        m_emulator->failNext(1, QStringLiteral("POST"), QStringLiteral("/token"), 400,
                             R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})",
                             {{"Content-Type", "application/json"}});
        // The error is `signInExpired`, not `notAuthenticated`, and it comes with the
        // `needsSignIn` state and a single change signal.
        QCOMPARE(errorOf([&] { awaitTask(manager->getValidAccessToken()); }), signInExpired());
        QVERIFY(manager->needsSignIn());
        QVERIFY(!manager->isAuthenticated());
        QCOMPARE(needs.count(), 1);
        QVERIFY(!manager->config().accessToken && !manager->config().refreshToken && !manager->config().tokenExpiry);
        // Only the tokens and the expiry are cleared; the client secret stays.
        QVERIFY(manager->config().clientSecret); // the credentials stay for the next sign-in
        awaitTask(manager->flushSecrets());
        QVERIFY(!m_store->items.contains(QStringLiteral("refresh_token")));
        // Asked again, nothing goes to Google and the answer stays the same.
        QCOMPARE(errorOf([&] { awaitTask(manager->getValidAccessToken()); }), signInExpired());
        // Still one request: while sign-in is needed, later calls fail without contacting the
        // endpoint.
        QCOMPARE(tokenRequests(*m_emulator), 1);

        // Another process of the account (the app, while the CLI met the refusal) sees the state.
        AuthManager other(m_store);
        awaitTask(other.ready());
        QVERIFY(other.needsSignIn());

        if (end == QLatin1String("signOut")) {
            manager->signOut();
        } else {
            const DriveEmulator::Tokens tokens = m_emulator->mintTokens();
            // What another process's sign-in leaves: tokens in the store, the file without the mark.
            awaitTask(m_store->write(QStringLiteral("refresh_token"), tokens.refreshToken));
            // The other manager's sign-out and flush clear its view. The refresh token written
            // again after the flush stays in the store.
            other.signOut();
            awaitTask(other.flushSecrets());
            awaitTask(m_store->write(QStringLiteral("refresh_token"), tokens.refreshToken));
            QFile file(manager->storagePath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
            // Rewrites the shared file with an expired `tokenExpiry`, which `manager` must pick up
            // on its own. `resize(0)` truncates the file before the write, so no bytes of the old,
            // longer content remain.
            object.insert(QStringLiteral("tokenExpiry"), TokenExpiry::format(startTime - 100));
            file.resize(0);
            file.write(QJsonDocument(object).toJson());
            file.close();
            // Polled until the manager has noticed the store and the file. The expired expiry then
            // makes `getValidAccessToken` refresh with the new refresh token.
            QTRY_VERIFY(manager->isAuthenticated());
            QVERIFY(!awaitTask(manager->getValidAccessToken()).isEmpty());
        }
        QVERIFY(!manager->needsSignIn());
        // Polled for the same reason: the other manager learns of the end only later.
        QTRY_VERIFY(!other.needsSignIn());
    }

    // An access token that ran out with no refresh token to renew it (an exchange that gave none): the same state.
    void expiredTokenWithoutRefreshTokenNeedsSignIn() {
        m_store = std::make_shared<MemorySecretStore>();
        m_store->items = {{QStringLiteral("client_secret"), QStringLiteral("s")},
                          {QStringLiteral("access_token"), QStringLiteral("old")}};
        {
            // A temporary manager is built only to learn the file path. The inner scope closes the
            // file before the real manager reads it.
            QFile file(AuthManager(m_store).storagePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(QJsonObject{{QStringLiteral("clientId"), QStringLiteral("id")},
                                                 {QStringLiteral("tokenExpiry"), TokenExpiry::format(startTime - 10)}})
                           .toJson());
        }
        AuthManager manager(m_store);
        awaitTask(manager.ready());
        // The clock is 10 s past the stored expiry, so the access token has run out and there is
        // no refresh token to renew it.
        manager.setClock([] { return startTime; });
        m_emulator->clearRequests();
        QCOMPARE(errorOf([&] { awaitTask(manager.getValidAccessToken()); }), signInExpired());
        QVERIFY(manager.needsSignIn());
        // No request at all: without a refresh token the manager does not contact the endpoint.
        QCOMPARE(tokenRequests(*m_emulator), 0);
    }

    // A token endpoint that fails for a while is tried again; one that stays down is reported as down, never as a
    // sign-in that ended: the tokens and the published state stay.
    void tokenEndpointOutage_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("status");
        QTest::newRow("503 twice, then a token") << 2 << 503;
        QTest::newRow("429 once, then a token") << 1 << 429;
        QTest::newRow("503 every time") << 5 << 503;
    }
    void tokenEndpointOutage() {
        QFETCH(int, failures);
        QFETCH(int, status);
        auto manager = signedInManager(TokenExpiry::format(startTime - 100));
        const AuthConfig before = manager->config();
        m_emulator->failNext(failures, QStringLiteral("POST"), QStringLiteral("/token"), status,
                             R"({"error":"backendError"})", {{"Content-Type", "application/json"}});
        // Five tries at most. For example, 2 failures give 3 requests and 2 waits. 5 failures use
        // up all 5 tries, with 4 waits between them, and end in `tokenServiceUnavailable` carrying
        // the last status.
        const int tries = std::min(failures + 1, 5);
        if (failures < 5) {
            QVERIFY(!awaitTask(manager->getValidAccessToken()).isEmpty());
        } else {
            const QString error = errorOf([&] { awaitTask(manager->getValidAccessToken()); });
            QCOMPARE(error, AuthError::tokenServiceUnavailable(status).localizedDescription());
            // A failure caused by the outage leaves the config exactly as it was before the call.
            QVERIFY(manager->config() == before);
        }
        QCOMPARE(tokenRequests(*m_emulator), tries);
        QCOMPARE(m_retryWaits.size(), tries - 1);
        QVERIFY(manager->isAuthenticated());
        QVERIFY(!manager->needsSignIn());
    }

    void refreshNeedsEveryPiece_data() {
        QTest::addColumn<QString>("missing");
        QTest::newRow("refresh token") << QStringLiteral("refresh_token");
        QTest::newRow("client secret") << QStringLiteral("client_secret");
    }
    // With either the refresh token or the client secret missing from the store, the result is
    // `notAuthenticated` and no request is made.
    void refreshNeedsEveryPiece() {
        QFETCH(QString, missing);
        m_store = std::make_shared<MemorySecretStore>();
        m_store->items = {{QStringLiteral("client_secret"), QStringLiteral("s")},
                          {QStringLiteral("refresh_token"), QStringLiteral("r")}};
        m_store->items.remove(missing);
        AuthManager manager(m_store);
        manager.setClientId(QStringLiteral("id"));
        m_emulator->clearRequests();
        QCOMPARE(errorOf([&] { awaitTask(manager.getValidAccessToken()); }), notAuthenticated());
        QCOMPARE(tokenRequests(*m_emulator), 0);
    }

    void transportErrorPassesThrough() {
        // With no stored expiry the call must refresh, so it does make a request.
        auto manager = signedInManager(std::nullopt);
        // Listening on port 0 gets a free port. Closing it at once leaves nothing listening there,
        // so the connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        Endpoints::overrideBaseUrlForTesting(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        bool network = false;
        try {
            awaitTask(manager->getValidAccessToken());
        } catch (const NetworkError& error) {
            // Only a `NetworkError` with the connection-refused code passes. Any other error type
            // propagates out of the test.
            network = error.code() == QNetworkReply::ConnectionRefusedError;
        }
        // The emulator's URL is restored before the check, because a failing `QVERIFY` returns and
        // would otherwise leave later tests pointed at the closed port.
        Endpoints::overrideBaseUrlForTesting(m_emulator->baseUrl());
        QVERIFY(network);
    }
};

QTEST_GUILESS_MAIN(TestTokenService)
#include "TestTokenService.moc"
