#include "account/AuthError.h"
#include "account/AuthorizationRequest.h"
#include "account/OAuthCallbackListener.h"
#include "account/Pkce.h"

#include <QCoro/QCoroTask>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

namespace {

const QString state = QStringLiteral("St4te-_x");

struct Exchange {
    QByteArray answer;
    bool closed = false;
};

// Sends raw bytes to the listener and collects its answer until it closes the connection.
class RawClient {
public:
    explicit RawClient(quint16 port) {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_answer += m_socket.readAll(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool connected() {
        (void)QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 5000);
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }
    void send(const QByteArray& bytes) { m_socket.write(bytes); }
    void close() { m_socket.disconnectFromHost(); }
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

QCoro::Task<> waitFor(OAuthCallbackListener* listener, Waiter* waiter) {
    try {
        waiter->code = co_await listener->waitForCode();
    } catch (const AuthError& error) {
        waiter->error = error.localizedDescription();
    }
    waiter->done = true;
}

} // namespace

class TestOAuthSignIn : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pkcePair() {
        // RFC 7636, appendix B.
        QCOMPARE(Pkce::generateCodeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
                 QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
        QCOMPARE(Pkce::generateCodeChallenge(QStringLiteral("verifier-é")), QString());

        const QRegularExpression base64Url(QStringLiteral("^[A-Za-z0-9_-]{43}$"));
        const QString verifier = Pkce::generateVerifier();
        QVERIFY2(base64Url.match(verifier).hasMatch(), qPrintable(verifier));
        QVERIFY(base64Url.match(Pkce::generateState()).hasMatch());
        QVERIFY(verifier != Pkce::generateVerifier());
        QVERIFY(base64Url.match(Pkce::generateCodeChallenge(verifier)).hasMatch());
    }

    void authorizationUrl() {
        const QUrl url = AuthorizationRequest::authorizationUrl(
            QStringLiteral("abc"), QStringLiteral("http://127.0.0.1:8085/oauth/callback"), QStringLiteral("CH"), state);
        QCOMPARE(url.toString(QUrl::FullyEncoded),
                 QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth?client_id=abc"
                                "&redirect_uri=http://127.0.0.1:8085/oauth/callback&response_type=code"
                                "&scope=https://www.googleapis.com/auth/drive.file&code_challenge=CH"
                                "&code_challenge_method=S256&access_type=offline&prompt=consent&state=St4te-_x"));

        // Whatever the user typed as client ID comes back out of the query unchanged.
        const QString odd = QStringLiteral("a b&c+d=e#f%g/é");
        const QUrl oddUrl =
            AuthorizationRequest::authorizationUrl(odd, QStringLiteral("r"), QStringLiteral("c"), state);
        QVERIFY(oddUrl.isValid());
        QVERIFY(oddUrl.toString(QUrl::FullyEncoded).contains(QStringLiteral("%2B")));
        const QUrlQuery query(oddUrl);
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
        const QByteArray tail = " HTTP/1.1\r\nHost: 127.0.0.1:8085\r\nAccept: */*\r\n\r\n";
        QTest::newRow("code before scope")
            << "GET /oauth/callback?code=4/abc&scope=x%20y&state=St4te-_x" + tail << false << "code:4/abc" << ok;
        QTest::newRow("code just before the version")
            << "GET /oauth/callback?state=St4te-_x&code=xyz" + tail << false << "code:xyz" << ok;
        QTest::newRow("escapes decoded once")
            << "GET /oauth/callback?state=St4te-_x&code=4%2F0Ab%252F" + tail << false << "code:4/0Ab%2F" << ok;
        QTest::newRow("empty code") << "GET /oauth/callback?code=&state=St4te-_x" + tail << false << "code:" << ok;
        QTest::newRow("bare line feeds") << QByteArray("GET /oauth/callback?state=St4te-_x&code=lf HTTP/1.1\n\n")
                                         << false << "code:lf" << ok;
        QTest::newRow("access denied") << "GET /oauth/callback?error=access_denied&state=St4te-_x" + tail << false
                                       << "cancelled" << ok;
        QTest::newRow("code only inside another name")
            << "GET /oauth/callback?xcode=zz&state=St4te-_x" + tail << false << "cancelled" << ok;
        QTest::newRow("wrong state") << "GET /oauth/callback?code=x&state=other" + tail << false << "waiting" << bad;
        QTest::newRow("missing state") << "GET /oauth/callback?code=x" + tail << false << "waiting" << bad;
        QTest::newRow("other path") << "GET /favicon.ico" + tail << false << "waiting" << bad;
        QTest::newRow("longer path") << "GET /oauth/callbacks?code=x&state=St4te-_x" + tail << false << "waiting"
                                     << bad;
        QTest::newRow("not GET") << "POST /oauth/callback?code=x&state=St4te-_x" + tail << false << "waiting" << bad;
        QTest::newRow("junk line") << QByteArray("\x16\x03\x01\x02\x00\r\n", 7) << false << "waiting" << bad;
        QTest::newRow("no newline, then closed")
            << QByteArray("GET /oauth/callback?code=x&state=St4te-_x") << true << "waiting" << QByteArray();
        QTest::newRow("empty connection") << QByteArray() << true << "waiting" << QByteArray();
        QTest::newRow("silent connection") << QByteArray("<silent>") << false << "waiting" << QByteArray("-");
        QTest::newRow("1 MB without newline") << QByteArray(1024 * 1024, 'A') << false << "waiting" << QByteArray("-");
    }
    void callback() {
        QFETCH(QByteArray, request);
        QFETCH(bool, clientCloses);
        QFETCH(QString, outcome);
        QFETCH(QByteArray, answer);

        OAuthCallbackListener listener(state);
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        Waiter waiter;
        waitFor(&listener, &waiter);

        RawClient client(listener.serverPort());
        QVERIFY(client.connected());
        if (request != "<silent>")
            client.send(request);
        if (clientCloses)
            client.close();
        if (answer != "-") {
            const QByteArray received = client.waitForAnswer();
            QVERIFY2(received.startsWith(answer), received.left(200).constData());
            if (outcome.startsWith(QStringLiteral("code:")))
                QCOMPARE(received, OAuthCallbackListener::successPage());
        }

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

    void successPageBytes() {
        const QByteArray page = OAuthCallbackListener::successPage();
        QVERIFY(page.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n"
                                "<html>\n<body style=\"font-family: -apple-system, sans-serif;"));
        QVERIFY(page.contains("\n    <div style=\"background:white;"));
        QVERIFY(page.contains(QStringLiteral("\n        <h2 style=\"color:#1d1d1f; margin-bottom:8px;\">🎉 Ferrywell "
                                             "授权成功！</h2>\n")
                                  .toUtf8()));
        QVERIFY(page.endsWith("    </div>\n</body>\n</html>"));
        QVERIFY(!page.contains("Content-Length"));
    }

    void cancelAndBusyPort() {
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::LocalHost, 0));
        OAuthCallbackListener listener(state);
        QVERIFY(!listener.listen(QHostAddress::LocalHost, other.serverPort()));

        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        Waiter waiter;
        waitFor(&listener, &waiter);
        listener.cancel();
        QTRY_VERIFY(waiter.done);
        QCOMPARE(waiter.error, AuthError(AuthError::Kind::userCancelled).localizedDescription());
        QVERIFY(!listener.isListening());
    }
};

QTEST_GUILESS_MAIN(TestOAuthSignIn)
#include "TestOAuthSignIn.moc"
