/*
 * Tests the low-level Drive service, the file lookup and the about reader, against the Drive
 * emulator and against small local servers. It checks which requests carry the bearer token, how
 * lookups by fingerprint, folder listing and id behave, and how trashing works. It also checks
 * that failures left after retries surface as typed errors, how about answers are parsed, and that
 * transport, proxy and TLS failures become NetworkError with Qt's own code. init gives each test a
 * fresh EmulatorFixture, cleanup fails the test on any protocol break, and newSession opens the
 * resumable uploads whose session URIs later calls use.
 */
#include "DriveEmulator.h"
#include "common/NetworkError.h"
#include "drive/DriveAbout.h"
#include "drive/DriveFileLookup.h"
#include "drive/DriveRequestError.h"
#include "drive/DriveService.h"
#include "drive/DriveUnauthorizedError.h"
#include "support/AwaitTask.h"
#include "support/EmulatorFixture.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

// Slots run one at a time between init and cleanup; the _data slots feed rows to the slot of the
// same name.
class TestDriveService : public QObject {
    Q_OBJECT

    std::unique_ptr<EmulatorFixture> m_google;
    // Points into m_google and is cleared in cleanup before the fixture goes away.
    DriveEmulator* m_emulator = nullptr;
    QString m_token;

    // Opens a resumable upload of the given size in the root and returns the Location header of
    // the answer, the session URI that chunks and status queries are sent to.
    QUrl newSession(qint64 size) {
        const DriveResponse answer = awaitTask(
            DriveService().startResumableSession(QJsonObject{{"name", "a.bin"}, {"parents", QJsonArray{"root"}}},
                                                 "application/octet-stream", size, m_token));
        return QUrl(QString::fromUtf8(answer.header("Location")));
    }

private Q_SLOTS:
    void init() {
        m_google = std::make_unique<EmulatorFixture>();
        QVERIFY(m_google->start());
        m_emulator = &m_google->drive();
        m_token = m_google->token();
    }
    void cleanup() {
        // No test here provokes a request that breaks the protocol on purpose.
        const QString broken = m_google->firstProtocolBreak();
        m_emulator = nullptr;
        m_google.reset();
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
    }

    // The token goes to the files collection and the upload endpoint, never to a session URI.
    void bearerOnlyWhereDue_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("carriesToken");
        QTest::newRow("list") << "list" << true;
        QTest::newRow("create folder") << "create" << true;
        QTest::newRow("start session") << "start" << true;
        QTest::newRow("get file") << "get" << true;
        QTest::newRow("trash file") << "trash" << true;
        QTest::newRow("status query") << "status" << false;
        QTest::newRow("chunk") << "chunk" << false;
    }
    void bearerOnlyWhereDue() {
        QFETCH(QString, operation);
        QFETCH(bool, carriesToken);
        DriveService service;
        // The session is opened before the requests are cleared, so each row records only its own
        // single call; 524288 bytes is two chunks of 262144.
        const QUrl session = newSession(262144 * 2);
        m_emulator->clearRequests();

        DriveResponse answer;
        if (operation == "list")
            answer = awaitTask(service.getFiles(QUrlQuery("q=trashed%20%3D%20false"), m_token));
        else if (operation == "create")
            answer = awaitTask(service.createFile(
                QJsonObject{{"name", "F"}, {"mimeType", "application/vnd.google-apps.folder"}}, m_token));
        else if (operation == "start")
            answer = awaitTask(service.startResumableSession(QJsonObject{{"name", "b.bin"}}, "video/mp4", 3, m_token));
        else if (operation == "get")
            answer = awaitTask(service.getFile(m_emulator->addFile("g.bin", QString(), 3), "id,trashed", m_token));
        else if (operation == "trash")
            answer = awaitTask(service.trashFile(m_emulator->addFile("t.bin", QString(), 3), m_token));
        else if (operation == "status")
            answer = awaitTask(service.querySessionStatus(session, 262144 * 2));
        else
            answer = awaitTask(service.sendChunk(session, QByteArray(262144, 'z'), 0, 262144 * 2));

        const auto requests = m_emulator->requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header("Authorization").isEmpty(), !carriesToken);
        // Any 2xx or a 308 counts as answered; 308 is how a resumable session reports that bytes
        // are still missing.
        QCOMPARE(answer.statusCode / 100 == 2 || answer.statusCode == 308, true);
        if (operation == "chunk") {
            // First chunk of two: bytes 0 to 262143 out of 524288. The 308 answer's Range confirms
            // that those bytes were kept.
            QCOMPARE(requests.first().header("Content-Range"), QByteArray("bytes 0-262143/524288"));
            QCOMPARE(answer.statusCode, 308);
            QCOMPARE(answer.header("range"), QByteArray("bytes=0-262143"));
        }
    }

    // What Drive holds of a file, found by our fingerprint property, by folder listing or by id, with its MD5.
    void lookupFindsCopiesByContent() {
        const QString media = m_emulator->createFolder("DJI_Media");
        const QString day = m_emulator->createFolder("2024-05-01", media);
        const QString copy = m_emulator->addFile("A.MP4", day, QByteArray("content"));
        m_emulator->setAppProperty(copy, "fingerprint", "fp-a");
        // A copy in the root under another name, but with the same fingerprint property, must also
        // be found.
        const QString elsewhere = m_emulator->addFile("A renamed.MP4", QString(), QByteArray("content!"));
        m_emulator->setAppProperty(elsewhere, "fingerprint", "fp-a");
        const QString trashed = m_emulator->addFile("A.MP4", day, QByteArray("old"));
        m_emulator->setAppProperty(trashed, "fingerprint", "fp-a");
        m_emulator->addFile("B.MP4", day, QByteArray("other"));
        DriveFileLookup lookup;
        // The third carrier is trashed through the lookup itself, so the fingerprint search must
        // leave it out.
        awaitTask(lookup.trashFile(trashed, m_token));
        QVERIFY(m_emulator->file(trashed)->trashed);

        const QList<DriveFileInfo> carriers = awaitTask(lookup.findByFingerprint("fp-a", m_token));
        // Two carriers, the day-folder copy first and the renamed one second; size 7 is the byte
        // count of "content".
        QCOMPARE(carriers.size(), 2);
        QCOMPARE(carriers.at(0).id, copy);
        QCOMPARE(carriers.at(0).size, 7);
        QCOMPARE(carriers.at(0).md5Checksum, "9a0364b9e99bb480dd25e1f0284c8555");
        QCOMPARE(carriers.at(0).fingerprint, "fp-a");
        QCOMPARE(carriers.at(1).id, elsewhere);
        // pathOf joins folder names from the root down, and a file directly in the root is just
        // its own name.
        QCOMPARE(awaitTask(lookup.pathOf(carriers.at(0), m_token)), "DJI_Media/2024-05-01/A.MP4");
        QCOMPARE(awaitTask(lookup.pathOf(carriers.at(1), m_token)), "A renamed.MP4");
        QVERIFY(awaitTask(lookup.findByFingerprint("fp-b", m_token)).isEmpty());

        QStringList names;
        for (const DriveFileInfo& file : awaitTask(lookup.listFolder(day, m_token)))
            names << file.name + ' ' + file.md5Checksum.left(4);
        // Only two entries, and the A.MP4 line carries the copy's checksum prefix, so the trashed
        // file of the same name is not listed.
        QCOMPARE(names, (QStringList{"A.MP4 9a03", "B.MP4 795f"}));

        const auto got = awaitTask(lookup.getFile(trashed, m_token));
        // getFile still returns a trashed file, flagged as trashed, and returns an empty optional
        // for an unknown id instead of throwing.
        QVERIFY(got && got->trashed);
        QCOMPARE(awaitTask(lookup.getFile("1NoSuchFileAAAAAAAAAAAAAAAAA", m_token)), std::nullopt);
        // A file that is gone already counts as trashed.
        awaitTask(lookup.trashFile("1NoSuchFileAAAAAAAAAAAAAAAAA", m_token));
    }

    // A query that still fails after its retries is an error, never an empty answer: nothing may take it for "not
    // in Drive".
    void lookupFailuresAreErrors_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("fails");
        // Four 503s are absorbed but five are not, so a lookup makes exactly five attempts.
        QTest::newRow("fingerprint, 503 five times") << "fingerprint" << 503 << 5 << true;
        QTest::newRow("fingerprint, 503 four times") << "fingerprint" << 503 << 4 << false;
        QTest::newRow("fingerprint, 403 forbidden") << "fingerprint" << 403 << 1 << true;
        QTest::newRow("get, 500 five times") << "get" << 500 << 5 << true;
        QTest::newRow("trash, 403 forbidden") << "trash" << 403 << 1 << true;
        // A 429 is retried like a 5xx, so two of them still end in a trashed file.
        QTest::newRow("trash, 429 then done") << "trash" << 429 << 2 << false;
    }
    void lookupFailuresAreErrors() {
        QFETCH(QString, operation);
        QFETCH(int, status);
        QFETCH(int, failures);
        QFETCH(bool, fails);
        const QString folder = m_emulator->createFolder("DJI_Media");
        const QString file = m_emulator->addFile("A.MP4", folder, QByteArray("content"));
        m_emulator->setAppProperty(file, "fingerprint", "fp-a");
        DriveFileLookup lookup;
        // Retries happen without waiting, so five attempts cost no time.
        lookup.setRetryPolicy(RetryPolicy([](double) -> QCoro::Task<void> { co_return; }));
        // A 403 that is no rate limit: retrying does not mend it.
        const QByteArray body =
            status == 403 ? R"({"error":{"code":403,"errors":[{"reason":"insufficientFilePermissions"}]}})" : "";
        // Trashing is a PATCH and the other two operations are GETs; the trailing * extends the
        // pattern to paths below the files collection.
        m_emulator->failNext(failures, operation == "trash" ? "PATCH" : "GET", "/drive/v3/files*", status, body);
        try {
            if (operation == "fingerprint") {
                QCOMPARE(awaitTask(lookup.findByFingerprint("fp-a", m_token)).size(), 1);
            } else if (operation == "get") {
                QVERIFY(awaitTask(lookup.getFile(file, m_token)));
            } else {
                awaitTask(lookup.trashFile(file, m_token));
                QVERIFY(m_emulator->file(file)->trashed);
            }
            // Reached only when nothing was thrown, so a row expected to fail fails here.
            QVERIFY2(!fails, "no error");
        } catch (const DriveRequestError& error) {
            QVERIFY2(fails, qPrintable(error.localizedDescription()));
            // The error keeps the status of the last failed answer, and its kind separates a
            // failed trash from a failed query.
            QCOMPARE(error.statusCode(), status);
            QCOMPARE(error.kind(), operation == "trash" ? DriveRequestError::Kind::fileNotTrashed
                                                        : DriveRequestError::Kind::fileQueryFailed);
        }
    }

    // about.get's answer: the account's stable id and the quota, whose limit is absent for unlimited storage.
    void aboutReadsAccountAndQuota_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("permissionId");
        QTest::addColumn<qint64>("limit"); // -1: unlimited
        QTest::addColumn<qint64>("usage");
        // Sizes arrive as decimal strings, and 16106127360 exceeds 32 bits, so the limit must be
        // read as a 64-bit value.
        QTest::newRow("limited") << QByteArray(R"({"user":{"permissionId":"0123","emailAddress":"a@example.com",
            "displayName":"A"},"storageQuota":{"limit":"16106127360","usage":"42"}})")
                                 << true << "0123" << qint64(16106127360) << qint64(42);
        // A missing limit means unlimited and is kept as an empty optional; a missing quota gives
        // usage 0.
        QTest::newRow("unlimited") << QByteArray(R"({"user":{"permissionId":"9"},"storageQuota":{"usage":"7"}})")
                                   << true << "9" << qint64(-1) << qint64(7);
        QTest::newRow("no quota") << QByteArray(R"({"user":{"permissionId":"9"}})") << true << "9" << qint64(-1)
                                  << qint64(0);
        // An answer without a user, or with an empty permissionId, is rejected as a whole.
        QTest::newRow("no user") << QByteArray(R"({"storageQuota":{"usage":"7"}})") << false << "" << qint64(-1)
                                 << qint64(0);
        QTest::newRow("empty id") << QByteArray(R"({"user":{"permissionId":""}})") << false << "" << qint64(-1)
                                  << qint64(0);
    }
    void aboutReadsAccountAndQuota() {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(QString, permissionId);
        QFETCH(qint64, limit);
        QFETCH(qint64, usage);
        const auto about = DriveAbout::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(bool(about), valid);
        if (!about)
            return;
        QCOMPARE(about->permissionId, permissionId);
        QCOMPARE(about->storageLimit.value_or(-1), limit);
        QCOMPARE(about->storageUsage, usage);
    }

    // One about.get per account: each names its own stable id; a refused token is the caller's to renew.
    void aboutTellsWhoIsSignedIn() {
        const DriveAbout first = awaitTask(DriveAbout::fetch(m_token));
        // A second account gets its own token, so the two fetches must report different ids.
        const DriveAbout second = awaitTask(DriveAbout::fetch(m_emulator->mintTokens("b").accessToken));
        QVERIFY(!first.permissionId.isEmpty());
        QVERIFY(first.permissionId != second.permissionId);
        QCOMPARE(first.permissionId, m_emulator->account().permissionId);
        QCOMPARE(first.emailAddress, m_emulator->account().emailAddress);
        QCOMPARE(first.storageLimit, std::nullopt);
        // The first recorded request is the first fetch, which asks about with exactly the fields
        // DriveAbout declares.
        const auto request = m_emulator->requests().first();
        QCOMPARE(request.path, QStringLiteral("/drive/v3/about"));
        QCOMPARE(request.queryItem("fields"), QString::fromLatin1(DriveAbout::fields));
        m_emulator->expireAllTokens();
        QVERIFY_THROWS_EXCEPTION(DriveUnauthorizedError, awaitTask(DriveAbout::fetch(m_token)));
    }

    void refusedTokenThrowsButSessionAnswersReturn() {
        // The session is opened while the token is still accepted.
        const QUrl session = newSession(10);
        m_emulator->expireAllTokens();
        try {
            awaitTask(DriveService().getFiles(QUrlQuery(), m_token));
            QFAIL("no error");
        } catch (const DriveUnauthorizedError& error) {
            QCOMPARE(error.statusCode(), 401);
            // The error text must not contain the token.
            QVERIFY(!error.localizedDescription().contains(m_token));
        }
        // A session URI carries no token, so a 401 there is just an answer.
        m_emulator->failNext(1, "PUT", "/upload/drive/v3/files", 401, "no");
        // querySessionStatus hands the 401 back as a plain response instead of throwing
        // DriveUnauthorizedError.
        QCOMPARE(awaitTask(DriveService().querySessionStatus(session, 10)).statusCode, 401);
    }

    void transportFailuresKeepQtsCode_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("code");
        QTest::newRow("nothing listens") << "refused" << int(QNetworkReply::ConnectionRefusedError);
        QTest::newRow("closed mid-request") << "closed" << int(QNetworkReply::RemoteHostClosedError);
    }
    void transportFailuresKeepQtsCode() {
        QFETCH(QString, situation);
        QFETCH(int, code);
        // A peer that reads a little of every request and hangs up (Qt retries once on its own).
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        connect(&server, &QTcpServer::newConnection, &server, [&server] {
            QTcpSocket* socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->abort(); });
        });
        // Closing the server first leaves its port unserved, which gives ConnectionRefusedError;
        // otherwise the peer aborts after reading and Qt reports RemoteHostClosedError.
        if (situation == "refused")
            server.close();
        // A hand-built session URI aims at the local server; sendChunk sends no token, so none is
        // needed.
        QUrl session(QStringLiteral("http://127.0.0.1/upload/drive/v3/files?upload_id=x"));
        session.setPort(server.serverPort());
        try {
            awaitTask(DriveService().sendChunk(session, QByteArray(262144, 'z'), 0, 262144 * 2));
            QFAIL("no error");
        } catch (const NetworkError& error) {
            QCOMPARE(int(error.code()), code);
            QVERIFY(!error.localizedDescription().isEmpty());
        }
    }

    void chunksTakeTheProxyQtChooses_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("way"); // "direct", "proxy" or "refused"
        // Qt sends nothing for loopback through a proxy and reads no *_proxy variables by default.
        QTest::newRow("proxy only in the environment") << QStringLiteral("environment") << QStringLiteral("direct");
        QTest::newRow("application proxy, loopback server")
            << QStringLiteral("application") << QStringLiteral("direct");
        // A host name that is not loopback goes through the application proxy, which then sees the
        // absolute URI in the request line.
        QTest::newRow("application proxy, named server")
            << QStringLiteral("application-named") << QStringLiteral("proxy");
        // The proxy points at a closed port, so the chunk fails with ProxyConnectionRefusedError
        // instead of going direct.
        QTest::newRow("application proxy that refuses") << QStringLiteral("refusing") << QStringLiteral("refused");
    }
    void chunksTakeTheProxyQtChooses() {
        QFETCH(QString, setting);
        QFETCH(QString, way);
        // A proxy that answers every complete request itself, as if Drive had kept the chunk.
        QTcpServer proxy;
        QVERIFY(proxy.listen(QHostAddress::LocalHost));
        QByteArray seen;
        connect(&proxy, &QTcpServer::newConnection, &proxy, [&] {
            QTcpSocket* socket = proxy.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, &seen] {
                seen += socket->readAll();
                // Replies once the headers and 262144 body bytes are in: if the blank line starts
                // at offset h, the request is complete at h + 4 + 262144 bytes.
                if (seen.size() >= seen.indexOf("\r\n\r\n") + 4 + 262144 && seen.contains("\r\n\r\n"))
                    socket->write(
                        "HTTP/1.1 308 Resume Incomplete\r\nRange: bytes=0-262143\r\nContent-Length: 0\r\n\r\n");
            });
        });
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // Listening and then closing gives a port that nothing serves, used by the refusing row.
        const quint16 nowhere = closed.serverPort();
        closed.close();

        const QByteArray before = qgetenv("http_proxy");
        // Even when a check fails, the guard resets the application proxy to none and restores
        // http_proxy to its earlier value or removes it.
        const auto restore = qScopeGuard([&] {
            QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
            if (before.isEmpty())
                qunsetenv("http_proxy");
            else
                qputenv("http_proxy", before);
        });
        // The session is opened before any proxy is set, so its creation goes straight to the
        // emulator.
        QUrl session = newSession(262144 * 2);
        if (setting == "environment") {
            qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(proxy.serverPort()));
        } else {
            QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                                                             setting == "refusing" ? nowhere : proxy.serverPort()));
            // For the named and refusing rows the URI moves to a host under .invalid, which never
            // resolves, so only a proxy can carry the request.
            if (setting != "application")
                session = QUrl(QStringLiteral("http://drive.invalid/upload/drive/v3/files?upload_id=x"));
        }
        try {
            const DriveResponse answer =
                awaitTask(DriveService().sendChunk(session, QByteArray(262144, 'z'), 0, 262144 * 2));
            QCOMPARE(answer.statusCode, 308);
            QVERIFY(way != "refused");
            // Direct rows reach the emulator's session, and the fake proxy must have received
            // nothing.
            if (way == "direct")
                QVERIFY2(seen.isEmpty(), seen.left(80).constData());
            else
                QVERIFY(seen.startsWith("PUT http://drive.invalid/upload/drive/v3/files?upload_id=x HTTP/1.1"));
        } catch (const NetworkError& error) {
            QCOMPARE(way, QStringLiteral("refused"));
            QCOMPARE(int(error.code()), int(QNetworkReply::ProxyConnectionRefusedError));
        }
    }

    void serverNobodyVouchesForIsRefused() {
        // A TLS server with a self-signed certificate: the chunk must not go to it.
        const auto [keyPem, certificatePem] = selfSignedPem();
        QVERIFY(!keyPem.isEmpty());
        // The server presents the generated key and certificate; because no trusted authority
        // signed them, the client's handshake must fail.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setPrivateKey(QSslKey(keyPem, QSsl::Ec));
        configuration.setLocalCertificate(QSslCertificate(certificatePem));
        QSslServer server;
        server.setSslConfiguration(configuration);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QByteArray received;
        connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&] {
            QTcpSocket* socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, &received] { received += socket->readAll(); });
        });
        QUrl session(QStringLiteral("https://127.0.0.1/upload/drive/v3/files?upload_id=x"));
        session.setPort(server.serverPort());
        try {
            awaitTask(DriveService().sendChunk(session, QByteArray(262144, 'z'), 0, 262144 * 2));
            QFAIL("no error");
        } catch (const NetworkError& error) {
            QCOMPARE(int(error.code()), int(QNetworkReply::SslHandshakeFailedError));
        }
        // Nothing may have been received, since the chunk is only sent after a successful
        // handshake.
        QVERIFY(received.isEmpty());
    }

private:
    // A P-256 key and a certificate for 127.0.0.1 signed by that key, both in PEM.
    static std::pair<QByteArray, QByteArray> selfSignedPem() {
        // Runs a writer into a memory BIO, copies out the bytes the BIO holds, then frees it.
        const auto pem = [](auto write) {
            BIO* bio = BIO_new(BIO_s_mem());
            write(bio);
            char* data = nullptr;
            const long length = BIO_get_mem_data(bio, &data);
            QByteArray text(data, length);
            BIO_free(bio);
            return text;
        };
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        // An empty pair signals failure, and the test checks for it through keyPem.isEmpty().
        if (!key || !certificate)
            return {};
        // The value 2 means X.509 v3, since the version field counts from zero.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Valid from now for one hour, 3600 seconds.
        X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Using the subject as the issuer makes the certificate self-signed, and it is then signed
        // with its own key over SHA-256.
        X509_set_issuer_name(certificate, name);
        X509_sign(certificate, key, EVP_sha256());
        const QByteArray keyPem =
            pem([key](BIO* bio) { PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
        const QByteArray certificatePem = pem([certificate](BIO* bio) { PEM_write_bio_X509(bio, certificate); });
        // Both OpenSSL objects are freed only after their PEM text has been copied into
        // QByteArrays.
        X509_free(certificate);
        EVP_PKEY_free(key);
        return {keyPem, certificatePem};
    }
};

// Runs without a GUI application object; the moc include is needed because the Q_OBJECT class
// lives in this .cpp file.
QTEST_GUILESS_MAIN(TestDriveService)
#include "TestDriveService.moc"
