/*
 * Tests the store that remembers resumable upload sessions per local file path, running each case
 * against a fresh Drive emulator and a private application folder. Each test builds a store
 * through makeStore, whose clock reads m_now and whose retries wait for nothing, so a test moves
 * time by changing m_now and never sleeps. obtain drives the store's main entry point. The tests
 * then check two things: the requests the emulator logged, and the resumable_sessions.json file
 * the store writes in the application folder. The helpers fileObject, writeFile and editRecord
 * read or rewrite that file directly, to plant records the store would not write itself.
 */
#include "DriveEmulator.h"
#include "common/Endpoints.h"
#include "common/ReferenceDate.h"
#include "drive/DriveRequestError.h"
#include "drive/DriveService.h"
#include "drive/DriveUnauthorizedError.h"
#include "drive/ResumableSessionStore.h"
#include "support/AwaitTask.h"
#include "support/EmulatorFixture.h"
#include "support/TestEnvironment.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

namespace {

constexpr qint64 fileSize = 1000000;
constexpr qint64 heldBytes = 524288; // two units of Drive's 256 KiB chunk granularity
const QString filePath = QStringLiteral("/media/user/POCKET3/DCIM/100MEDIA/DJI_0001.MP4");
const QString filename = QStringLiteral("DJI_0001.MP4");

QByteArray content(qint64 size) {
    // Every byte is the same letter, so only the length matters to the emulator; the MD5 check in
    // statusQuery hashes the same content to predict Drive's checksum.
    return QByteArray(size, 'x');
}

// A loopback URL that nothing listens on.
QUrl deadSessionUrl() {
    // The server takes a free loopback port and closes it when it goes out of scope on return, so
    // the URL names a port that was just free and is now unanswered, which gives a transport error
    // rather than an HTTP status.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return QUrl(QStringLiteral("http://127.0.0.1:%1/upload/drive/v3/files?upload_id=gone").arg(server.serverPort()));
}

} // namespace

class TestResumableSessionStore : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<EmulatorFixture> m_google;
    DriveEmulator* m_emulator = nullptr;
    QString m_token;
    QString m_folder;
    QDateTime m_now;

    // Each test gets its own store built here; the clock lambda captures this, so the store must
    // not outlive the test object.
    std::unique_ptr<ResumableSessionStore> makeStore() {
        auto store = std::make_unique<ResumableSessionStore>();
        store->setClock([this] { return m_now; });
        // The retry delay coroutine completes at once, so the retries in the "503 once", "500 five
        // times" and rate-limit rows run back to back without waiting.
        store->setRetryPolicy(RetryPolicy([](double) -> QCoro::Task<void> { co_return; }));
        return store;
    }
    // An empty folder argument means m_folder, so a test cannot ask for an empty destination
    // through this helper.
    SessionAndOffset obtain(ResumableSessionStore& store, qint64 size = fileSize, QString folder = {},
                            QString fingerprint = QStringLiteral("fp-1")) {
        return awaitTask(store.obtainSessionAndOffset(filePath, filename, size, fingerprint,
                                                      folder.isEmpty() ? m_folder : folder, m_token));
    }
    // Creating a session is the only POST in these flows (newSessionIsRequestedAndRemembered
    // checks the POST is the resumable start), so counting POSTs in the emulator's log counts
    // sessions; clearRequests resets this count.
    int sessionsCreated() const {
        int n = 0;
        for (const auto& request : m_emulator->requests())
            n += request.method == QLatin1String("POST");
        return n;
    }
    // Yields an empty object when the file is missing or is not a JSON object, so callers see no
    // records in both cases.
    QJsonObject fileObject() const {
        QFile file(m_env->applicationFolder() + "/resumable_sessions.json");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    void writeFile(const QByteArray& bytes) {
        // The application folder may not exist yet when a test plants a file before the store has
        // written anything.
        QDir().mkpath(m_env->applicationFolder());
        QFile file(m_env->applicationFolder() + "/resumable_sessions.json");
        // On failure QVERIFY returns only from this helper, and the calling test goes on.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Read-modify-write of the one record stored under filePath; if there is none, the edit starts
    // from an empty object and inserts it.
    void editRecord(const std::function<void(QJsonObject&)>& edit) {
        QJsonObject all = fileObject();
        QJsonObject record = all.value(filePath).toObject();
        edit(record);
        all.insert(filePath, record);
        writeFile(QJsonDocument(all).toJson(QJsonDocument::Compact));
    }

private Q_SLOTS:
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        // A new emulator per test keeps request logs, sessions, files and failure queues from
        // leaking between cases.
        m_google = std::make_unique<EmulatorFixture>();
        QVERIFY(m_google->start());
        m_emulator = &m_google->drive();
        m_token = m_google->token();
        m_folder = m_emulator->createFolder(QStringLiteral("DJI_Media"));
        // The 250 ms fraction makes the createdAt comparisons check that sub-second precision
        // survives the round trip through the file.
        m_now = QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0, 250), Qt::UTC);
    }
    void cleanup() {
        // No test here provokes a request that breaks the protocol on purpose.
        const QString broken = m_google->firstProtocolBreak();
        m_emulator = nullptr;
        m_google.reset();
        m_env.reset();
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
    }

    void newSessionIsRequestedAndRemembered() {
        auto store = makeStore();
        const SessionAndOffset session = obtain(*store);
        QCOMPARE(session.startOffset, 0);
        QVERIFY(!session.finishedFileId);

        const auto requests = m_emulator->requests();
        QCOMPARE(requests.size(), 1);
        const auto& post = requests.first();
        QCOMPARE(post.queryItem(QStringLiteral("uploadType")), QStringLiteral("resumable"));
        QCOMPARE(post.queryItem(QStringLiteral("fields")), QStringLiteral("id,md5Checksum,size"));
        QCOMPARE(post.header("X-Upload-Content-Type"), QByteArray("video/mp4"));
        // The declared length is the full fileSize of 1000000, sent before any bytes.
        QCOMPARE(post.header("X-Upload-Content-Length"), QByteArray("1000000"));
        QCOMPARE(post.header("Authorization"), "Bearer " + m_token.toUtf8());
        QCOMPARE(m_emulator->sessions().size(), 1);
        QCOMPARE(m_emulator->sessions().first().name, filename);
        QCOMPARE(m_emulator->sessions().first().parents, QStringList{m_folder});

        // Compact, one member named by the path, dates counted from 2001, private to the user.
        QFile file(m_env->applicationFolder() + "/resumable_sessions.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // No newline and no ": " means the JSON was written in compact form.
        QVERIFY(!bytes.contains('\n') && !bytes.contains(": "));
        // 0x0077 covers Qt's group and other permission bits, so only the owner may have access.
        QCOMPARE(file.permissions() & 0x0077, QFileDevice::Permissions());
        const QJsonObject all = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(all.keys(), QStringList{filePath});
        const QJsonObject record = all.value(filePath).toObject();
        // QJsonObject::keys is sorted, so this list is in alphabetical order, not write order; the
        // completion fields are absent until markCompleted.
        QCOMPARE(record.keys(), (QStringList{"createdAt", "destinationFolderId", "filePath", "fileSize", "fingerprint",
                                             "sessionURIString"}));
        QCOMPARE(record.value("filePath").toString(), filePath);
        QCOMPARE(record.value("fileSize").toInteger(), fileSize);
        QCOMPARE(record.value("sessionURIString").toString(), session.sessionURI.toString());
        QCOMPARE(record.value("destinationFolderId").toString(), m_folder);
        QCOMPARE(record.value("createdAt").toDouble(), ReferenceDate::secondsSinceReference(m_now));
        QCOMPARE(record.value("fingerprint").toString(), QStringLiteral("fp-1"));
    }

    // A remembered session is used again only for the same file, content and folder, within 7 days.
    void reuseRules_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("reused");
        QTest::newRow("nothing changed") << "none" << true;
        // 7 * 86400 - 3600 seconds is 601200, one hour short of the limit; the next row's 604800
        // seconds is exactly 7 days and is no longer reused.
        QTest::newRow("6 days 23 hours old") << "age 6d23h" << true;
        QTest::newRow("7 days old") << "age 7d" << false;
        QTest::newRow("other size") << "size" << false;
        QTest::newRow("other folder") << "folder" << false;
        QTest::newRow("other content, same path and size") << "fingerprint" << false;
        QTest::newRow("record written without fingerprint") << "record without fingerprint" << false;
        QTest::newRow("URI not a URL") << "record uri garbage" << false;
        QTest::newRow("URI not http") << "record uri file" << false;
        QTest::newRow("marked completed: a finished upload takes no more bytes") << "completed" << false;
    }
    void reuseRules() {
        QFETCH(QString, change);
        QFETCH(bool, reused);

        auto store = makeStore();
        const SessionAndOffset first = obtain(*store);
        // Sends the first 524288 bytes so a reused session can be told apart by its nonzero start
        // offset; 308 means Drive holds a partial upload.
        const DriveResponse sent =
            awaitTask(DriveService().sendChunk(first.sessionURI, content(heldBytes), 0, fileSize));
        QCOMPARE(sent.statusCode, 308);

        qint64 size = fileSize;
        QString folder = m_folder;
        QString fingerprint = QStringLiteral("fp-1");
        if (change == "age 6d23h")
            m_now = m_now.addSecs(7 * 86400 - 3600);
        else if (change == "age 7d")
            m_now = m_now.addSecs(7 * 86400);
        else if (change == "size")
            size = fileSize + 1;
        else if (change == "folder")
            folder = m_emulator->createFolder(QStringLiteral("Elsewhere"));
        else if (change == "fingerprint")
            fingerprint = QStringLiteral("fp-2");
        else if (change == "record without fingerprint")
            editRecord([](QJsonObject& record) { record.remove("fingerprint"); });
        else if (change == "record uri garbage")
            editRecord([](QJsonObject& record) { record.insert("sessionURIString", "::not a url::"); });
        else if (change == "record uri file")
            editRecord([](QJsonObject& record) { record.insert("sessionURIString", "file:///etc/passwd"); });
        else if (change == "completed")
            awaitTask(store->markCompleted(filePath, QStringLiteral("file-1"), QStringLiteral("abc")));

        const SessionAndOffset second = obtain(*store, size, folder, fingerprint);
        // In every row the file keeps one record under filePath, whether the old session was
        // reused or replaced.
        const auto records = awaitTask(store->loadResumableSessions());
        QCOMPARE(records.size(), 1);
        if (reused) {
            QCOMPARE(second.sessionURI, first.sessionURI);
            // Reuse resumes after the bytes Drive already holds, not from 0.
            QCOMPARE(second.startOffset, heldBytes);
            QCOMPARE(sessionsCreated(), 1);
            return;
        }
        QVERIFY(second.sessionURI != first.sessionURI);
        QCOMPARE(second.startOffset, 0);
        QCOMPARE(sessionsCreated(), 2);
        // The new session's record replaced the old one.
        const ResumableSessionRecord record = records.value(filePath);
        QCOMPARE(record.sessionURIString, second.sessionURI.toString());
        QCOMPARE(record.fileSize, size);
        QCOMPARE(record.destinationFolderId, folder);
        QCOMPARE(record.fingerprint, fingerprint);
        // createdAt is the time of the second obtain, so in the age rows it is the moved m_now.
        QCOMPARE(record.createdAt, m_now);
    }

    // What Drive says about a remembered session decides between resuming it, finishing at once and starting over.
    void statusQuery_data() {
        QTest::addColumn<QString>("situation");
        // In the failNext calls below, each fault applies to the given number of matching
        // requests; requests after that are answered normally by the emulator.
        QTest::addColumn<QString>("expected"); // "resume", "finished", "new" or "kept" (fails, record kept)
        QTest::addColumn<qint64>("offset");
        QTest::newRow("308 with Range") << "held"
                                        << "resume" << heldBytes;
        QTest::newRow("308 without Range") << "nothing held"
                                           << "resume" << qint64(0);
        QTest::newRow("308 with Range bytes=abc") << "range abc"
                                                  << "resume" << qint64(0);
        QTest::newRow("308 with Range beyond the file") << "range beyond"
                                                        << "new" << qint64(0);
        QTest::newRow("200 with id") << "complete"
                                     << "finished" << fileSize;
        QTest::newRow("200 with HTML") << "html"
                                       << "new" << qint64(0);
        QTest::newRow("404 session unknown") << "forgotten"
                                             << "new" << qint64(0);
        QTest::newRow("410 session gone") << "410"
                                          << "new" << qint64(0);
        QTest::newRow("503 once") << "503 once"
                                  << "resume" << qint64(0);
        QTest::newRow("500 five times") << "500 five times"
                                        << "kept" << qint64(0);
        QTest::newRow("transport error") << "unreachable"
                                         << "kept" << qint64(0);
    }
    void statusQuery() {
        QFETCH(QString, situation);
        QFETCH(QString, expected);
        QFETCH(qint64, offset);

        auto store = makeStore();
        const SessionAndOffset first = obtain(*store);
        const QString put = QStringLiteral("PUT");
        const QString uploads = QStringLiteral("/upload/drive/v3/files");
        if (situation == "held")
            awaitTask(DriveService().sendChunk(first.sessionURI, content(heldBytes), 0, fileSize));
        else if (situation == "range abc")
            m_emulator->failNext(1, put, uploads, 308, {}, {{"Range", "bytes=abc"}});
        else if (situation == "range beyond")
            m_emulator->failNext(1, put, uploads, 308, {}, {{"Range", "bytes=0-1000000"}});
        else if (situation == "complete")
            QCOMPARE(awaitTask(DriveService().sendChunk(first.sessionURI, content(fileSize), 0, fileSize)).statusCode,
                     200);
        else if (situation == "html")
            m_emulator->failNext(1, put, uploads, 200, "<html>OK</html>", {{"Content-Type", "text/html"}});
        else if (situation == "forgotten")
            m_emulator->forgetSession(first.sessionURI.toString());
        else if (situation == "410")
            m_emulator->failNext(1, put, uploads, 410, R"({"error":{"code":410}})");
        else if (situation == "unreachable")
            editRecord([](QJsonObject& record) { record.insert("sessionURIString", deadSessionUrl().toString()); });
        else if (situation == "503 once")
            m_emulator->failNext(1, put, uploads, 503);
        else if (situation == "500 five times")
            m_emulator->failNext(5, put, uploads, 500);
        // Counted before the query so the "finished" case can show that finishing creates no extra
        // file on the emulator.
        const int filesBefore = m_emulator->files().size();
        // From here the log holds only the second obtain's requests, so sessionsCreated counts new
        // sessions only and the loop below sees only status queries.
        m_emulator->clearRequests();

        if (expected == "kept") {
            // The query failed after its retries: the saved session is still there for the next attempt.
            const auto before = awaitTask(store->loadResumableSessions());
            // TidemarkError is caught here, while sessionCreationRefused catches DriveRequestError
            // itself.
            QVERIFY_THROWS_EXCEPTION(TidemarkError, obtain(*store));
            QCOMPARE(awaitTask(store->loadResumableSessions()).value(filePath).sessionURIString,
                     before.value(filePath).sessionURIString);
            QCOMPARE(sessionsCreated(), 0);
            return;
        }

        const SessionAndOffset second = obtain(*store);
        QCOMPARE(second.startOffset, offset);
        const auto records = awaitTask(store->loadResumableSessions());
        if (expected == "resume") {
            QCOMPARE(second.sessionURI, first.sessionURI);
            QVERIFY(!second.finishedFileId);
            QCOMPARE(records.value(filePath).sessionURIString, first.sessionURI.toString());
        } else if (expected == "finished") {
            QVERIFY(second.finishedFileId);
            const auto file = m_emulator->file(*second.finishedFileId);
            QVERIFY(file);
            QCOMPARE(second.finishedMd5Checksum,
                     QString::fromLatin1(QCryptographicHash::hash(content(fileSize), QCryptographicHash::Md5).toHex()));
            QCOMPARE(second.finishedSize, std::optional<qint64>(fileSize));
            // Kept as the upload's trace until the caller has checked the copy and recorded it.
            QCOMPARE(records.value(filePath).sessionURIString, first.sessionURI.toString());
            QCOMPARE(m_emulator->files().size(), filesBefore);
        } else {
            QVERIFY(second.sessionURI != first.sessionURI);
            QVERIFY(!second.finishedFileId);
            QCOMPARE(records.value(filePath).sessionURIString, second.sessionURI.toString());
        }
        // Only the "new" outcome posts a session; resuming and finishing use the remembered URI.
        QCOMPARE(sessionsCreated(), expected == "new" ? 1 : 0);

        // The query itself: no token, no body, the whole size.
        for (const auto& request : m_emulator->requests()) {
            if (request.method != put)
                continue;
            // Status queries go to the session URI with no bearer token; the token is sent only
            // when the session is created.
            QVERIFY(request.header("Authorization").isEmpty());
            QCOMPARE(request.header("Content-Range"), QByteArray("bytes */1000000"));
            QCOMPARE(request.bodySize, 0);
        }
    }

    // A refused session ends with the server's text; nothing is remembered.
    void sessionCreationRefused_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QString>("message");
        // A 201 is counted as a refusal even with a Location header.
        QTest::newRow("201") << 201 << QByteArray("created?") << QByteArray("http://127.0.0.1/x") << "created?";
        QTest::newRow("200 without Location") << 200 << QByteArray("{}") << QByteArray() << "{}";
        QTest::newRow("Location not a URL") << 200 << QByteArray("ok") << QByteArray("not a url") << "ok";
        QTest::newRow("403 forbidden") << 403 << QByteArray(R"({"error":{"errors":[{"reason":"forbidden"}]}})")
                                       << QByteArray() << R"({"error":{"errors":[{"reason":"forbidden"}]}})";
        // Transient refusals are retried first; what still fails after the last try ends the same way.
        QTest::newRow("403 rate limit, five times")
            << 403 << QByteArray(R"({"error":{"errors":[{"reason":"rateLimitExceeded"}]}})") << QByteArray()
            << R"({"error":{"errors":[{"reason":"rateLimitExceeded"}]}})";
        // When the body cannot be read as UTF-8, the error message falls back to the fixed text
        // "unknown answer".
        QTest::newRow("500 five times, body not UTF-8")
            << 500 << QByteArray("\xff\xfe\xfd") << QByteArray() << "unknown answer";
    }
    void sessionCreationRefused() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, location);
        QFETCH(QString, message);

        DriveEmulator::Headers headers;
        if (!location.isEmpty())
            headers.append({"Location", location});
        // 5xx and rate-limit bodies are retried, so they must fail five times in a row to reach
        // the caller; other refusals fail on the first answer.
        const bool transient = status >= 500 || body.contains("rateLimitExceeded");
        m_emulator->failNext(transient ? 5 : 1, QStringLiteral("POST"), QStringLiteral("/upload/drive/v3/files"),
                             status, body, headers);
        auto store = makeStore();
        try {
            obtain(*store);
            QFAIL("no error");
        } catch (const DriveRequestError& error) {
            QCOMPARE(error.kind(), DriveRequestError::Kind::sessionNotCreated);
            QCOMPARE(error.statusCode(), status);
            QCOMPARE(error.message(), message);
        }
        // No record is written for a session that was never created.
        QVERIFY(awaitTask(store->loadResumableSessions()).isEmpty());
    }

    void refusedTokenIsDistinct() {
        // With every token refused, the error type is DriveUnauthorizedError rather than the
        // DriveRequestError of other refusals.
        m_emulator->expireAllTokens();
        auto store = makeStore();
        QVERIFY_THROWS_EXCEPTION(DriveUnauthorizedError, obtain(*store));
    }

    void recordsWithoutFingerprintStillRead() {
        // A record in the older form, with no fingerprint, still loads; it just cannot be reused,
        // as the "record without fingerprint" row of reuseRules shows.
        writeFile(QStringLiteral(R"({"%1":{"filePath":"%1","fileSize":5,"sessionURIString":"https://x/y",)"
                                 R"("destinationFolderId":"f","createdAt":736257600.5}})")
                      .arg(filePath)
                      .toUtf8());
        auto store = makeStore();
        const auto records = awaitTask(store->loadResumableSessions());
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.value(filePath).fileSize, 5);
        // The test expects 736257600.5 seconds counted from the store's reference date to read
        // back as 2024-05-01 12:00:00.500 UTC.
        QCOMPARE(records.value(filePath).createdAt, QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0, 500), Qt::UTC));
        QVERIFY(records.value(filePath).fingerprint.isEmpty());
    }

    // An unreadable file counts as empty and is kept aside, never silently overwritten.
    void unreadableFileIsSetAside_data() {
        QTest::addColumn<QByteArray>("bytes");
        // A good record next to a broken one: one broken record makes the whole file unreadable.
        const auto withBrokenRecord = [](const std::function<void(QJsonObject&)>& breakIt) {
            // Record "a" is valid on its own, so any row built here proves the whole file is
            // rejected because of record "b" alone.
            const QJsonObject good{{"filePath", "a"},
                                   {"fileSize", 5},
                                   {"sessionURIString", "https://x/y"},
                                   {"destinationFolderId", "f"},
                                   {"createdAt", 1}};
            QJsonObject broken = good;
            broken.insert("filePath", "b");
            breakIt(broken);
            return QJsonDocument(QJsonObject{{"a", good}, {"b", broken}}).toJson(QJsonDocument::Compact);
        };
        QTest::newRow("not JSON") << QByteArray("{\"a\":");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("record lacks createdAt") << withBrokenRecord([](QJsonObject& r) { r.remove("createdAt"); });
        QTest::newRow("fileSize as text") << withBrokenRecord([](QJsonObject& r) { r.insert("fileSize", "5"); });
        // A fractional size is rejected rather than rounded.
        QTest::newRow("fileSize with fraction") << withBrokenRecord([](QJsonObject& r) { r.insert("fileSize", 5.5); });
        QTest::newRow("fingerprint not text") << withBrokenRecord([](QJsonObject& r) { r.insert("fingerprint", 7); });
    }
    void unreadableFileIsSetAside() {
        QFETCH(QByteArray, bytes);
        writeFile(bytes);
        auto store = makeStore();
        // The unreadable file reads as empty.
        QVERIFY(awaitTask(store->loadResumableSessions()).isEmpty());

        // The first write after that starts a fresh file holding only the new record.
        obtain(*store);
        QCOMPARE(fileObject().keys(), QStringList{filePath});
        const QStringList aside = QDir(m_env->applicationFolder())
                                      .entryList({QStringLiteral("resumable_sessions.json.unreadable-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(m_env->applicationFolder() + "/" + aside.first());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The set-aside copy keeps the bytes exactly as written, so it can be inspected later.
        QCOMPARE(kept.readAll(), bytes);
    }

    // The mark of a finished upload survives the file and names the copy; a path without a record gets none.
    void completionMarkIsStored() {
        auto store = makeStore();
        obtain(*store);
        awaitTask(store->markCompleted(filePath, QStringLiteral("file-1"), QStringLiteral("0123abcd")));
        // Marking a path that has no record does not create one, so the count below stays at 1.
        awaitTask(store->markCompleted(QStringLiteral("/never-saved"), QStringLiteral("file-2"), QString()));
        const auto records = awaitTask(store->loadResumableSessions());
        QCOMPARE(records.size(), 1);
        QVERIFY(records.value(filePath).isCompleted());
        QCOMPARE(records.value(filePath).completedFileId, QStringLiteral("file-1"));
        QCOMPARE(records.value(filePath).completedMd5Checksum, QStringLiteral("0123abcd"));
        // Removing several paths at once, one of them unknown, removes the known one and skips the
        // unknown one.
        awaitTask(store->removeResumableSessions({filePath, QStringLiteral("/never-saved")}));
        QVERIFY(awaitTask(store->loadResumableSessions()).isEmpty());
    }

    void removalKeepsOtherRecords() {
        auto store = makeStore();
        ResumableSessionRecord other;
        other.filePath = QStringLiteral("/other");
        other.fileSize = 1;
        other.sessionURIString = QStringLiteral("https://x/y");
        other.destinationFolderId = QStringLiteral("f");
        other.createdAt = m_now;
        other.fingerprint = QStringLiteral("fp");
        // A record saved directly, with every field set, so the equality check below covers a full
        // round trip through the file.
        awaitTask(store->saveResumableSession(other));
        obtain(*store);
        QCOMPARE(awaitTask(store->loadResumableSessions()).size(), 2);
        awaitTask(store->removeResumableSession(filePath));
        // Removing a path that was never saved leaves the file unchanged.
        awaitTask(store->removeResumableSession(QStringLiteral("/never-saved")));
        const auto records = awaitTask(store->loadResumableSessions());
        QCOMPARE(records.keys(), QStringList{QStringLiteral("/other")});
        // The surviving record must compare equal field by field after being written beside and
        // past another record's removal.
        QCOMPARE(records.value(QStringLiteral("/other")), other);
    }
};

// Runs the tests with a QCoreApplication and no GUI, which is enough for the network and file work
// here.
QTEST_GUILESS_MAIN(TestResumableSessionStore)
#include "TestResumableSessionStore.moc"
