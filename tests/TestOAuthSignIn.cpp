/*
 * Tests the OAuth sign-in path: PKCE values, the authorization URL, the loopback callback listener
 * fed raw HTTP bytes, and AuthManager's whole flow against a Drive emulator. RawClient sockets
 * drive the listener, while the waitFor coroutine records the listener's outcome in a Waiter, so
 * the test can keep spinning the event loop with QTest waits instead of blocking. Browser stands
 * in for the user's browser: it loads the URL the manager hands its opener and follows the
 * emulator's redirect back to the listener. newManager gives every manager a fresh in-memory
 * secret store, the emulator's client credentials, a fixed clock and a fixed page language, so
 * expiry values and page bytes can be compared exactly. The emulator starts once per test case,
 * and each test function gets a fresh TestEnvironment.
 */
#include "account/AuthError.h"
#include "account/AuthManager.h"
#include "account/AuthorizationRequest.h"
#include "account/OAuthCallbackListener.h"
#include "account/Pkce.h"
#include "account/TokenExpiry.h"
#include "common/Endpoints.h"
#include "support/AwaitTask.h"
#include "support/EmulatorFixture.h"
#include "support/MemorySecretStore.h"
#include "support/TestEnvironment.h"

#include <DriveEmulator.h>

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <memory>
#include <vector>

namespace {

// The state every listener here expects; its '-' and '_' must pass through query encoding and
// callback parsing unchanged, as the exact URL below shows.
const QString state = QStringLiteral("St4te-_x");

struct Exchange {
    QByteArray answer;
    bool closed = false;
};

// Sends raw bytes to the listener and collects its answer until it closes the connection.
class RawClient {
public:
    // readyRead is connected before connecting to the host, so no byte of the listener's answer
    // can arrive unseen.
    explicit RawClient(quint16 port) {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_answer += m_socket.readAll(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // Spins the event loop for up to 5 s; the wait's own result is dropped and the socket state
    // afterwards gives the answer.
    bool connected() {
        (void)QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 5000);
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }
    void send(const QByteArray& bytes) { m_socket.write(bytes); }
    void close() { m_socket.disconnectFromHost(); }
    // The listener marks the end of its answer by closing the connection, so this waits up to 5 s
    // for the unconnected state, then takes any bytes still buffered; a listener that never closes
    // yields whatever came within 5 s.
    QByteArray waitForAnswer() {
        (void)QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, 5000);
        m_answer += m_socket.readAll();
        return m_answer;
    }

private:
    QTcpSocket m_socket;
    QByteArray m_answer;
};

// The waiting side of a listener, run without blocking the event loop the test spins.
struct Waiter {
    QString code;
    QString error;
    bool done = false;
};

// Called without being awaited: it runs until waitForCode suspends, then returns, and the test
// polls done, which is set both on a code and on an AuthError.
QCoro::Task<> waitFor(OAuthCallbackListener* listener, Waiter* waiter) {
    try {
        waiter->code = co_await listener->waitForCode();
    } catch (const AuthError& error) {
        waiter->error = error.localizedDescription();
    }
    waiter->done = true;
}

// Plays the user's browser: loads the authorization URL and follows the emulator's redirect to
// http://127.0.0.1:8085/oauth/callback, where the listener answers.
class Browser {
public:
    // NoLessSafeRedirectPolicy lets the request follow the emulator's redirect to the plain-http
    // loopback callback; page ends up holding the body of the last response, without its headers.
    void open(const QUrl& url) {
        ++opened;
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = m_network.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            page = reply->readAll();
            reply->deleteLater();
        });
    }
    // Returning true tells the manager the browser opened; the page load itself finishes later on
    // the event loop.
    AuthManager::BrowserOpener opener() {
        return [this](const QUrl& url) {
            open(url);
            return true;
        };
    }

    int opened = 0;
    QByteArray page;

private:
    QNetworkAccessManager m_network;
};

// Runs a sign-in to its end; an empty result means it succeeded, otherwise the error's localized
// text is returned for comparison.
QString signInError(AuthManager& manager) {
    try {
        awaitTask(manager.startAuthorization());
    } catch (const TidemarkError& error) {
        return error.localizedDescription();
    }
    return {};
}

QString describe(AuthError::Kind kind) {
    return AuthError(kind).localizedDescription();
}

} // namespace

class TestOAuthSignIn : public QObject {
    Q_OBJECT

    EmulatorFixture m_google;
    // Declared after m_google, so m_google is constructed first and the reference binds to a live
    // emulator.
    DriveEmulator& m_emulator = m_google.drive();
    std::unique_ptr<TestEnvironment> m_env;
    std::shared_ptr<MemorySecretStore> m_store;

    // A manager holding the emulator's client, signed out.
    std::unique_ptr<AuthManager> newManager() {
        // A new store per manager, so no token saved by an earlier test function can make a
        // sign-in look already done.
        m_store = std::make_shared<MemorySecretStore>();
        auto manager = std::make_unique<AuthManager>(m_store);
        awaitTask(manager->ready());
        manager->saveClientCredentials(DriveEmulator::defaultClientId(), DriveEmulator::defaultClientSecret());
        // A fixed clock makes the stored expiry predictable: 1765000000.5 plus an expires_in of
        // 3600 gives 1765003600.5.
        manager->setClock([] { return 1765000000.5; });
        manager->setPageLanguage([] { return false; }); // the pages compared below are the Chinese ones
        return manager;
    }

private Q_SLOTS:
    // Starts the emulator once; every test function of the class shares it.
    void initTestCase() { QVERIFY(m_google.start()); }
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void pkcePair() {
        // RFC 7636, appendix B.
        QCOMPARE(Pkce::generateCodeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
                 QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
        // A verifier with a non-ASCII character yields no challenge at all rather than a hash of
        // some encoding of it.
        QCOMPARE(Pkce::generateCodeChallenge(QStringLiteral("verifier-é")), QString());

        // 43 unpadded base64url characters is what 32 bytes encode to, the size of a SHA-256
        // digest.
        const QRegularExpression base64Url(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
        const QString verifier = Pkce::generateVerifier();
        QVERIFY2(base64Url.match(verifier).hasMatch(), qPrintable(verifier));
        QVERIFY(base64Url.match(Pkce::generateState()).hasMatch());
        // Two calls must differ, a minimal check that the verifier is random.
        QVERIFY(verifier != Pkce::generateVerifier());
        QVERIFY(base64Url.match(Pkce::generateCodeChallenge(verifier)).hasMatch());
    }

    void authorizationUrl() {
        const QUrl url = AuthorizationRequest::authorizationUrl(
            QStringLiteral("abc"), QStringLiteral("http://127.0.0.1:8085/oauth/callback"), QStringLiteral("CH"), state);
        // The expected string fixes both the parameter order and the encoding; ':' and '/' may
        // stay literal in a query, so redirect_uri and scope appear unescaped even fully encoded.
        QCOMPARE(url.toString(QUrl::FullyEncoded),
                 Endpoints::authorizationUrl().toString() +
                     QStringLiteral("?client_id=abc&redirect_uri=http://127.0.0.1:8085/oauth/callback"
                                    "&response_type=code&scope=https://www.googleapis.com/auth/drive.file"
                                    "&code_challenge=CH&code_challenge_method=S256&access_type=offline&prompt=consent"
                                    "&state=St4te-_x"));

        // Whatever the user typed as client ID comes back out of the query unchanged.
        const QString odd = QStringLiteral("a b&c+d=e#f%g/é");
        const QUrl oddUrl =
            AuthorizationRequest::authorizationUrl(odd, QStringLiteral("r"), QStringLiteral("c"), state);
        QVERIFY(oddUrl.isValid());
        // '+' must be escaped, or the server would read it as a space.
        QVERIFY(oddUrl.toString(QUrl::FullyEncoded).contains(QStringLiteral("%2B")));
        const QUrlQuery query(oddUrl);
        // The nine items are client_id, redirect_uri, response_type, scope, code_challenge,
        // code_challenge_method, access_type, prompt and state: the '&' and '=' inside the client
        // ID must not split off extra items.
        QCOMPARE(query.queryItems().size(), 9);
        QCOMPARE(query.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded), odd);
    }

    void callback_data() {
        QTest::addColumn<QByteArray>("request"); // "<silent>": connect and send nothing
        QTest::addColumn<bool>("clientCloses");
        QTest::addColumn<QString>("outcome");   // "code:...", "cancelled" or "waiting"
        QTest::addColumn<QByteArray>("answer"); // expected start of the answer; "-" unchecked

        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        const QByteArray bad = "HTTP/1.1 400 Bad Request\r\n";
        // Completes each request line with the version and a minimal header block.
        const QByteArray tail = " HTTP/1.1\r\nHost: 127.0.0.1:8085\r\nAccept: */*\r\n\r\n";
        QTest::newRow("code before scope")
            << "GET /oauth/callback?code=4/abc&scope=x%20y&state=St4te-_x" + tail << false << "code:4/abc" << ok;
        QTest::newRow("code just before the version")
            << "GET /oauth/callback?state=St4te-_x&code=xyz" + tail << false << "code:xyz" << ok;
        // Decoding happens exactly once: %2F becomes '/', and %252F becomes %2F, not '/'.
        QTest::newRow("escapes decoded once")
            << "GET /oauth/callback?state=St4te-_x&code=4%2F0Ab%252F" + tail << false << "code:4/0Ab%2F" << ok;
        QTest::newRow("empty code") << "GET /oauth/callback?code=&state=St4te-_x" + tail << false << "code:" << ok;
        QTest::newRow("bare line feeds") << QByteArray("GET /oauth/callback?state=St4te-_x&code=lf HTTP/1.1\n\n")
                                         << false << "code:lf" << ok;
        QTest::newRow("access denied") << "GET /oauth/callback?error=access_denied&state=St4te-_x" + tail << false
                                       << "cancelled" << ok;
        // A parameter merely ending in "code" is not taken for the code; with no code and no error
        // the listener ends the flow as cancelled.
        QTest::newRow("code only inside another name")
            << "GET /oauth/callback?xcode=zz&state=St4te-_x" + tail << false << "cancelled" << ok;
        // A request with a mismatched or absent state gets a 400 but leaves the listener waiting
        // for the real redirect.
        QTest::newRow("wrong state") << "GET /oauth/callback?code=x&state=other" + tail << false << "waiting" << bad;
        QTest::newRow("missing state") << "GET /oauth/callback?code=x" + tail << false << "waiting" << bad;
        QTest::newRow("other path") << "GET /favicon.ico" + tail << false << "waiting" << bad;
        QTest::newRow("longer path") << "GET /oauth/callbacks?code=x&state=St4te-_x" + tail << false << "waiting"
                                     << bad;
        QTest::newRow("not GET") << "POST /oauth/callback?code=x&state=St4te-_x" + tail << false << "waiting" << bad;
        // The explicit length of 7 keeps the embedded zero byte and the CRLF after it, which a
        // plain C string would cut off.
        QTest::newRow("junk line") << QByteArray("\x16\x03\x01\x02\x00\r\n", 7) << false << "waiting" << bad;
        // A request line that never ends gets no answer at all before the client closes.
        QTest::newRow("no newline, then closed")
            << QByteArray("GET /oauth/callback?code=x&state=St4te-_x") << true << "waiting" << QByteArray();
        QTest::newRow("empty connection") << QByteArray() << true << "waiting" << QByteArray();
        QTest::newRow("silent connection") << QByteArray("<silent>") << false << "waiting" << QByteArray("-");
        // A megabyte with no line end must neither produce a code nor stop the listener; the
        // answer is not waited for because the connection may stay open.
        QTest::newRow("1 MB without newline") << QByteArray(1024 * 1024, 'A') << false << "waiting" << QByteArray("-");
    }
    void callback() {
        QFETCH(QByteArray, request);
        QFETCH(bool, clientCloses);
        QFETCH(QString, outcome);
        QFETCH(QByteArray, answer);

        OAuthCallbackListener listener(state);
        // Port 0 lets the system choose a free port, read back with serverPort().
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        Waiter waiter;
        // Started before any client connects, so the listener already has a waiter when bytes
        // arrive.
        waitFor(&listener, &waiter);

        RawClient client(listener.serverPort());
        QVERIFY(client.connected());
        if (request != "<silent>")
            client.send(request);
        if (clientCloses)
            client.close();
        // Rows marked "-" skip waiting, since waitForAnswer would sit out its 5 s on a connection
        // the listener keeps open.
        if (answer != "-") {
            const QByteArray received = client.waitForAnswer();
            QVERIFY2(received.startsWith(answer), received.left(200).constData());
            // On success the whole answer must equal the success page, with nothing appended.
            if (outcome.startsWith(QStringLiteral("code:")))
                QCOMPARE(received, OAuthCallbackListener::successPage());
        }

        // After 50 ms the flow must still be open; a well-formed browser request then proves the
        // bad connection did not disable the listener.
        if (outcome == QStringLiteral("waiting")) {
            QTest::qWait(50);
            QVERIFY(!waiter.done);
            QVERIFY(listener.isListening());
            // The browser's real redirect still ends the flow.
            RawClient browser(listener.serverPort());
            QVERIFY(browser.connected());
            browser.send("GET /oauth/callback?code=later&state=St4te-_x HTTP/1.1\r\n\r\n");
            QCOMPARE(browser.waitForAnswer(), OAuthCallbackListener::successPage());
            QTRY_VERIFY(waiter.done);
            QCOMPARE(waiter.code, QStringLiteral("later"));
        } else {
            QTRY_VERIFY(waiter.done);
            if (outcome == QStringLiteral("cancelled")) {
                QCOMPARE(waiter.error, AuthError(AuthError::Kind::userCancelled).localizedDescription());
            } else {
                QVERIFY(waiter.error.isEmpty());
                QCOMPARE(waiter.code, outcome.mid(5));
            }
        }
        // One-shot: the port is free again.
        QVERIFY(!listener.isListening());
    }

    // Someone holding the port busy with idle connections does not keep the browser's redirect out.
    void idleConnectionsLeaveRoomForTheRedirect() {
        OAuthCallbackListener listener(state);
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        Waiter waiter;
        waitFor(&listener, &waiter);
        std::vector<std::unique_ptr<RawClient>> idle;
        // Two hundred connections that never send anything are opened before the browser's one.
        for (int i = 0; i < 200; ++i)
            idle.push_back(std::make_unique<RawClient>(listener.serverPort()));
        // Only the last idle client is checked for a connection, as the earlier ones were opened
        // first.
        QVERIFY(idle.back()->connected());
        RawClient browser(listener.serverPort());
        QVERIFY(browser.connected());
        browser.send("GET /oauth/callback?code=through&state=St4te-_x HTTP/1.1\r\n\r\n");
        QCOMPARE(browser.waitForAnswer(), OAuthCallbackListener::successPage());
        QTRY_VERIFY(waiter.done);
        QCOMPARE(waiter.code, QStringLiteral("through"));
    }

    void successPageBytes() {
        const QByteArray page = OAuthCallbackListener::successPage();
        // The page has no Content-Length and says Connection: close, so its end is signalled by
        // the close that RawClient::waitForAnswer waits for.
        QVERIFY(page.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n"
                                "<html>\n<body style=\"font-family: -apple-system, sans-serif;"));
        QVERIFY(page.contains("\n    <div style=\"background:white;"));
        QVERIFY(page.contains(
            QStringLiteral("\n        <h2 style=\"color:#1d1d1f; margin-bottom:8px;\">🎉 Tidemark 授权成功！</h2>\n")
                .toUtf8()));
        QVERIFY(page.endsWith("    </div>\n</body>\n</html>"));
        QVERIFY(!page.contains("Content-Length"));
    }

    void cancelAndBusyPort() {
        // Another server holds a port so that listening on that same port fails.
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        OAuthCallbackListener listener(state);
        QVERIFY(!listener.listen(QHostAddress::LocalHost, other.serverPort()));

        // After the failed listen the same listener can still listen on a free port.
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        Waiter waiter;
        waitFor(&listener, &waiter);
        // cancel ends the pending wait with userCancelled and closes the port.
        listener.cancel();
        QTRY_VERIFY(waiter.done);
        QCOMPARE(waiter.error, AuthError(AuthError::Kind::userCancelled).localizedDescription());
        QVERIFY(!listener.isListening());
    }

    void exchange_data() {
        // A non-zero status makes the emulator's next token request fail with that status and
        // body.
        QTest::addColumn<int>("status"); // 0: the emulator answers by itself
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("accessToken");
        QTest::addColumn<bool>("refreshToken");
        QTest::addColumn<bool>("expiry");

        const QString prefix = QStringLiteral("Could not exchange the authorization code for a token: ");
        const QByteArray document = R"({"error":"invalid_grant","error_description":"Bad Request"})";
        QTest::newRow("tokens") << 0 << QByteArray() << QString() << true << true << true;
        // A rejection's message is the fixed prefix followed by the response body as text.
        QTest::newRow("rejected") << 400 << document << prefix + QString::fromUtf8(document) << false << false << false;
        QTest::newRow("rejected, not UTF-8")
            << 500 << QByteArray("\xff\xfe") << prefix + QStringLiteral("unknown error") << false << false << false;
        // A 200 answer that is not JSON stores no token yet raises no error.
        QTest::newRow("not JSON") << 200 << QByteArray("ok") << QString() << false << false << false;
        // A refresh token alone: the account lookup after the sign-in renews the access token with it.
        QTest::newRow("refresh token only")
            << 200 << QByteArray(R"({"refresh_token":"{minted}"})") << QString() << true << true << true;
        // expires_in given as a string is not accepted: the access token is stored, the expiry is
        // not.
        QTest::newRow("expiry of the wrong type")
            << 200 << QByteArray(R"({"access_token":"A","expires_in":"3600"})") << QString() << true << false << false;
    }
    void exchange() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(bool, accessToken);
        QFETCH(bool, refreshToken);
        QFETCH(bool, expiry);

        auto manager = newManager();
        Browser browser;
        manager->setBrowserOpener(browser.opener());
        // Puts a real refresh token from the emulator in place of the marker; rows without the
        // marker keep their body unchanged.
        body.replace("{minted}", m_emulator.mintTokens().refreshToken.toUtf8());
        if (status)
            m_emulator.failNext(1, QStringLiteral("POST"), QStringLiteral("/token"), status, body);
        QSignalSpy published(manager.get(), &AuthManager::isAuthenticatedChanged);

        QCOMPARE(signInError(*manager), error);
        QCOMPARE(browser.opened, 1);
        // Compared from "<html>" on because the browser's page holds only the body, while
        // successPage() begins with the headers.
        QTRY_COMPARE(browser.page,
                     OAuthCallbackListener::successPage().mid(OAuthCallbackListener::successPage().indexOf("<html>")));
        QCOMPARE(manager->config().accessToken.has_value(), accessToken);
        QCOMPARE(manager->config().refreshToken.has_value(), refreshToken);
        QCOMPARE(manager->config().tokenExpiry.has_value(), expiry);
        // With the fixed clock, the expiry must be 1765000000.5 + 3600 in TokenExpiry's format.
        if (expiry)
            QCOMPARE(*manager->config().tokenExpiry, TokenExpiry::format(1765000000.5 + 3600));
        QCOMPARE(manager->isAuthenticated(), accessToken || refreshToken);
        // isAuthenticatedChanged is expected after every exchange that ends without an error, even
        // one that stored no token, and never after an error.
        QCOMPARE(published.isEmpty(), !error.isEmpty());
        QVERIFY(!manager->isSigningIn());
    }

    void signInFailures_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("browserOpened");
        QTest::newRow("denied") << QStringLiteral("denied") << describe(AuthError::Kind::userCancelled) << 1;
        // A secret of a single space counts as missing; missing credentials fail before any
        // browser is opened, hence 0.
        QTest::newRow("empty secret") << QStringLiteral("secret") << describe(AuthError::Kind::missingClientCredentials)
                                      << 0;
        QTest::newRow("no client id") << QStringLiteral("id") << describe(AuthError::Kind::missingClientCredentials)
                                      << 0;
    }
    void signInFailures() {
        QFETCH(QString, situation);
        QFETCH(QString, error);
        QFETCH(int, browserOpened);

        auto manager = newManager();
        Browser browser;
        manager->setBrowserOpener(browser.opener());
        if (situation == QLatin1String("denied"))
            m_emulator.denyNextAuthorization();
        if (situation == QLatin1String("secret"))
            manager->saveClientCredentials(DriveEmulator::defaultClientId(), QStringLiteral(" "));
        if (situation == QLatin1String("id"))
            manager->setClientId(QString());
        QCOMPARE(signInError(*manager), error);
        QCOMPARE(browser.opened, browserOpened);
        QVERIFY(!manager->isAuthenticated());
    }

    // Another program holds 127.0.0.1:8085: the sign-in listens on another loopback port, names it in the redirect
    // URI (Google accepts any loopback port for desktop clients) and completes; the browser's last page names
    // Tidemark in the interface language.
    void busyPortFallsBackToAnother_data() {
        QTest::addColumn<bool>("english");
        QTest::newRow("en") << true;
        QTest::newRow("zh") << false;
    }
    void busyPortFallsBackToAnother() {
        QFETCH(bool, english);
        QTcpServer other;
        // Holding the fixed callback port forces the manager to find another one.
        QVERIFY(other.listen(QHostAddress::LocalHost, AuthManager::callbackPort));
        auto manager = newManager();
        manager->setPageLanguage([english] { return english; });
        Browser browser;
        manager->setBrowserOpener(browser.opener());
        QUrl opened;
        // The URL handed out is captured so its redirect_uri can show which port was really used.
        connect(manager.get(), &AuthManager::authorizationUrlReady, this, [&opened](const QUrl& url) { opened = url; });
        QCOMPARE(signInError(*manager), QString());
        QVERIFY(manager->isAuthenticated());
        const QUrl redirect(QUrlQuery(opened).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        QCOMPARE(redirect.host(), QStringLiteral("127.0.0.1"));
        // The redirect must name a real port other than the busy fixed one.
        QVERIFY(redirect.port() > 0 && redirect.port() != AuthManager::callbackPort);
        const QByteArray page = OAuthCallbackListener::successPage(english);
        QTRY_COMPARE(browser.page, page.mid(page.indexOf("<html>")));
        QVERIFY(browser.page.contains(english ? "Tidemark is connected" : "Tidemark 授权成功"));
        QVERIFY(!browser.page.contains("Ferrywell"));
    }

    void newSignInEndsTheWaitingOne() {
        auto manager = newManager();
        Browser browser;
        // This opener loads nothing, so the first sign-in waits at its listener with no redirect
        // ever coming.
        manager->setBrowserOpener([](const QUrl&) { return true; }); // the first browser tab is abandoned
        // A marker distinct from both outcomes: success clears it, an AuthError replaces it.
        QString firstError = QStringLiteral("<running>");
        // The coroutine lambda captures by reference; the lambda object and the captured locals
        // live until the end of this test, which outlasts the coroutine.
        auto first = [&]() -> QCoro::Task<> {
            try {
                co_await manager->startAuthorization();
                firstError.clear();
            } catch (const AuthError& error) {
                firstError = error.localizedDescription();
            }
        };
        first();
        // The first sign-in must be under way before the second starts, or there would be nothing
        // for the second to end.
        QTRY_VERIFY(manager->isSigningIn());

        manager->setBrowserOpener(browser.opener());
        // The second sign-in completes through the real browser and ends the first, which then
        // reports userCancelled.
        QCOMPARE(signInError(*manager), QString());
        QCOMPARE(firstError, describe(AuthError::Kind::userCancelled));
        QVERIFY(manager->isAuthenticated());
        QVERIFY(!manager->isSigningIn());
    }
};

// A core application without GUI suffices: sockets, network access and the event loop are all the
// tests use.
QTEST_GUILESS_MAIN(TestOAuthSignIn)
#include "TestOAuthSignIn.moc"
