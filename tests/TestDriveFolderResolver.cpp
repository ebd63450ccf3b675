/*
 * Tests the Drive folder resolver against an in-process Drive emulator. It covers turning a
 * target-folder setting into a folder id, finding or creating named folders under a parent,
 * caching those ids, listing a folder's files with their sizes, and the small static helpers for
 * MIME types, query literals and per-day folder names. Before each test, init starts a fresh
 * EmulatorFixture and keeps its emulator and access token; cleanup tears it down and fails the
 * test if the emulator saw a protocol break. Resolvers come from quickResolver, and assertions
 * read the emulator's recorded requests and stored folders.
 */
#include "DriveEmulator.h"
#include "common/Endpoints.h"
#include "common/NetworkError.h"
#include "drive/DriveFolderResolver.h"
#include "drive/DriveRequestError.h"
#include "drive/DriveUnauthorizedError.h"
#include "support/AwaitTask.h"
#include "support/EmulatorFixture.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

#include <ctime>

namespace {

// Retries without the real waits between them.
DriveFolderResolver quickResolver() {
    DriveFolderResolver resolver;
    // The waiting callback finishes at once and ignores the double it is given, so failed requests
    // are still retried the full number of times without the tests sleeping.
    resolver.setRetryPolicy(RetryPolicy([](double) -> QCoro::Task<void> { co_return; }));
    return resolver;
}

// Builds an ID-shaped text of the given length: all 'a' with the first character turned into '1',
// e.g. length 4 gives "1aaa". The data rows use it so that only the length varies.
QString idOfLength(int length) {
    return QString(length, QLatin1Char('a')).replace(0, 1, QStringLiteral("1"));
}

} // namespace

// Each private slot runs between init and cleanup against its own emulator, and each _data slot
// feeds rows to the slot of the same name.
class TestDriveFolderResolver : public QObject {
    Q_OBJECT

    std::unique_ptr<EmulatorFixture> m_google;
    // Points into m_google, so cleanup clears it before the fixture is destroyed.
    DriveEmulator* m_emulator = nullptr;
    // Access token for the current test; failuresThatReachTheCaller replaces it after all tokens
    // are expired.
    QString m_token;

    // Collects untrashed folders with exactly this name, so a test can tell whether the resolver
    // made a duplicate.
    QList<DriveEmulator::File> foldersNamed(const QString& name) const {
        QList<DriveEmulator::File> result;
        for (const auto& folder : m_emulator->folders()) {
            if (folder.name == name && !folder.trashed)
                result.append(folder);
        }
        return result;
    }
    // Each matching request adds 1 through the bool comparison; counting POSTs tells whether a
    // folder was created or only searched for.
    int countRequests(const QString& method) const {
        int n = 0;
        for (const auto& request : m_emulator->requests())
            n += request.method == method;
        return n;
    }

private Q_SLOTS:
    void initTestCase() {
        // The per-day folder follows the user's time zone; pin one so the date test is deterministic.
        qputenv("TZ", "Asia/Shanghai");
        // tzset makes the C library reread TZ after the environment change; without it the earlier
        // zone could stay in effect for local-time conversions.
        tzset();
    }

    void init() {
        // A fresh fixture per test keeps folders, recorded requests and injected failures from
        // leaking into the next test.
        m_google = std::make_unique<EmulatorFixture>();
        QVERIFY(m_google->start());
        m_emulator = &m_google->drive();
        m_token = m_google->token();
    }

    void cleanup() {
        // No test here provokes a request that breaks the protocol on purpose.
        const QString broken = m_google->firstProtocolBreak();
        // The protocol check is read from the fixture first, then the pointer into the fixture is
        // dropped before the fixture itself is reset.
        m_emulator = nullptr;
        m_google.reset();
        // Asserted only after teardown, so a failing check still releases the fixture.
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
    }

    // A link or bare ID is asked of Drive: a folder Tidemark can reach is used as it is, a link to anything else stops
    // the run, an ID-shaped text Drive does not know is a folder name. Everything else is a folder name looked up
    // without a parent. "{id}" in a setting stands for a folder that exists.
    void resolveTargetFolderId_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected"); // "{id}", "refused", or the name of the folder looked up or created
        QTest::addColumn<bool>("exists");      // the named folder is already in Drive

        // Empty or whitespace-only settings fall back to the default folder name, while other
        // names are trimmed of surrounding whitespace.
        QTest::newRow("empty") << QString() << "DJI_Media" << false;
        QTest::newRow("blanks and newline") << " \t\n "
                                            << "DJI_Media" << false;
        QTest::newRow("default name, existing") << "DJI_Media"
                                                << "DJI_Media" << true;
        QTest::newRow("blanks around a name") << "  Summer trip\n"
                                              << "Summer trip" << false;
        // A quote or backslash must be escaped in the search query; otherwise the existing folder
        // would be missed and a second one created, which the POST count would reveal.
        QTest::newRow("single quote, existing") << "Tom's trip"
                                                << "Tom's trip" << true;
        QTest::newRow("backslash, existing") << "C:\\footage"
                                             << "C:\\footage" << true;
        // The id is cut out of the link: a query string, a trailing path segment or an '&' suffix
        // is dropped, and a "u/0" segment before folders is accepted.
        QTest::newRow("link with query") << "https://drive.google.com/drive/folders/{id}?usp=sharing"
                                         << "{id}" << false;
        QTest::newRow("link with more path") << "https://drive.google.com/drive/u/0/folders/{id}/view"
                                             << "{id}" << false;
        QTest::newRow("link with &") << "folders/{id}&resourcekey=x"
                                     << "{id}" << false;
        QTest::newRow("bare id of a folder") << "{id}"
                                             << "{id}" << false;
        // Text after "folders/" is taken as a link id even when short; because Drive does not know
        // it, the run is refused rather than a folder named after it being created.
        QTest::newRow("link Drive does not know") << "drive/folders/abc"
                                                  << "refused" << false;
        // With nothing after "folders/" there is no id, so the whole link text becomes the folder
        // name.
        QTest::newRow("link without id is a name") << "https://drive.google.com/drive/folders/?usp=sharing"
                                                   << "https://drive.google.com/drive/folders/?usp=sharing" << false;
        // ID-shaped texts of 24, 25 and 46 characters, and one of 30 ending in a dot, all end up
        // as folder names because no folder has those ids.
        QTest::newRow("24 id characters") << idOfLength(24) << idOfLength(24) << false;
        QTest::newRow("25 id characters, no such folder") << idOfLength(25) << idOfLength(25) << false;
        QTest::newRow("a name shaped like an id") << "Osmo_Pocket_3_Footage_2024"
                                                  << "Osmo_Pocket_3_Footage_2024" << false;
        QTest::newRow("46 id characters") << idOfLength(46) << idOfLength(46) << false;
        QTest::newRow("30 characters with a dot")
            << QString(idOfLength(29) + ".") << QString(idOfLength(29) + ".") << false;
    }
    void resolveTargetFolderId() {
        QFETCH(QString, setting);
        QFETCH(QString, expected);
        QFETCH(bool, exists);

        // Every row gets a real folder to substitute for "{id}"; rows without the placeholder
        // leave the setting unchanged.
        const QString targetId = m_emulator->createFolder(QStringLiteral("Target"));
        setting.replace(QStringLiteral("{id}"), targetId);
        // A folder of the same name elsewhere would also be found: lookups by name are not limited to the root.
        const QString existingId = exists ? m_emulator->createFolder(expected) : QString();
        // Setup requests are dropped so the counts below cover only the resolver's own calls.
        m_emulator->clearRequests();

        DriveFolderResolver resolver = quickResolver();
        if (expected == QLatin1String("refused")) {
            bool refused = false;
            // Only a DriveRequestError of kind folderNotReachable counts as refused; any other
            // exception escapes the test function and fails the row.
            try {
                awaitTask(resolver.resolveTargetFolderId(setting, m_token));
            } catch (const DriveRequestError& error) {
                refused = error.kind() == DriveRequestError::Kind::folderNotReachable;
            }
            QVERIFY(refused);
            QCOMPARE(countRequests(QStringLiteral("POST")), 0); // never a folder elsewhere
            return;
        }
        const QString result = awaitTask(resolver.resolveTargetFolderId(setting, m_token));
        // A link or id of an existing folder costs exactly one request and creates nothing, and
        // asking again on the same resolver costs none.
        if (expected == QLatin1String("{id}")) {
            QCOMPARE(result, targetId);
            QCOMPARE(m_emulator->requests().size(), 1);
            // Asked once per resolver: the next run of the engine takes it from the cache.
            QCOMPARE(awaitTask(resolver.resolveTargetFolderId(setting, m_token)), targetId);
            QCOMPARE(m_emulator->requests().size(), 1);
            return;
        }
        // Exactly one untrashed folder of that name may exist afterwards; it sits in the root and
        // is the one returned.
        const auto matches = foldersNamed(expected);
        QCOMPARE(matches.size(), 1);
        QCOMPARE(result, matches.first().id);
        QCOMPARE(matches.first().parents, QStringList{DriveEmulator::rootFolderId()});
        if (exists)
            QCOMPARE(result, existingId);
        // A folder is created only when none was found, so existing rows make no POST and the
        // others make exactly one.
        QCOMPARE(countRequests(QStringLiteral("POST")), exists ? 0 : 1);
        for (const auto& request : m_emulator->requests()) {
            // No search may carry a parent filter. Any lookup of the text as a file id must have
            // failed with a 4xx, while searches and creation succeed with a 2xx.
            QVERIFY(!request.queryItem(QStringLiteral("q")).contains(QStringLiteral("in parents")));
            // The ID-shaped name was asked of Drive first, which did not know it.
            QCOMPARE(request.status / 100, request.path.startsWith(QLatin1String("/drive/v3/files/")) ? 4 : 2);
        }
    }

    // What saving a setting says: only a link or ID that names nothing reachable is a problem.
    void problemWithSetting_data() {
        QTest::addColumn<QString>("setting");
        // The enum is compared as an int so that "no problem" can share the column as -1.
        QTest::addColumn<int>("problem"); // -1: none
        QTest::newRow("a name") << "Trips" << -1;
        QTest::newRow("link of a folder") << "https://drive.google.com/drive/folders/{id}" << -1;
        // A link whose id names nothing gives notFound, and a link to a plain file gives
        // notAFolder; names, even ID-shaped ones, give no problem.
        QTest::newRow("link Drive does not know")
            << "https://drive.google.com/drive/folders/1NoSuchFolderAnywhere_abcdefgh"
            << int(DriveFolderResolver::FolderCheck::notFound);
        QTest::newRow("link of a file") << "https://drive.google.com/drive/folders/{file}"
                                        << int(DriveFolderResolver::FolderCheck::notAFolder);
        QTest::newRow("an id-shaped name") << "Osmo_Pocket_3_Footage_2024" << -1;
    }
    void problemWithSetting() {
        QFETCH(QString, setting);
        QFETCH(int, problem);
        setting.replace(QStringLiteral("{id}"), m_emulator->createFolder(QStringLiteral("Target")));
        setting.replace(QStringLiteral("{file}"),
                        m_emulator->addFile(QStringLiteral("clip.mp4"), DriveEmulator::rootFolderId(), 10));
        // problemWithSetting is static and needs no resolver instance; an empty optional means the
        // setting raised no problem.
        const std::optional<DriveFolderResolver::FolderCheck> found =
            awaitTask(DriveFolderResolver::problemWithSetting(setting, m_token));
        QCOMPARE(found ? int(*found) : -1, problem);
    }

    // One date-folder name under two parents must give two distinct folders and two cache entries,
    // each keyed by the parent id, a slash and the name.
    void cacheKeysByParentAndName() {
        DriveFolderResolver resolver = quickResolver();
        const QString a = m_emulator->createFolder(QStringLiteral("A"));
        const QString b = m_emulator->createFolder(QStringLiteral("B"));
        const QString dateName = DriveFolderResolver::dateFolderName(QDateTime::currentDateTime());

        const QString inA = awaitTask(resolver.getOrCreateFolder(dateName, a, m_token));
        const QString inB = awaitTask(resolver.getOrCreateFolder(dateName, b, m_token));
        QVERIFY(inA != inB);
        QCOMPARE(m_emulator->file(inA)->parents, QStringList{a});
        QCOMPARE(m_emulator->file(inB)->parents, QStringList{b});
        QCOMPARE(resolver.folderIdCache().value(a + "/" + dateName), inA);
        QCOMPARE(resolver.folderIdCache().value(b + "/" + dateName), inB);

        // With both keys cached, repeating the calls must not reach Drive at all.
        m_emulator->clearRequests();
        QCOMPARE(awaitTask(resolver.getOrCreateFolder(dateName, a, m_token)), inA);
        QCOMPARE(awaitTask(resolver.getOrCreateFolder(dateName, b, m_token)), inB);
        QVERIFY(m_emulator->requests().isEmpty());

        // Without a parent the key starts with "root".
        const QString top = awaitTask(resolver.getOrCreateFolder(QStringLiteral("DJI_Media"), std::nullopt, m_token));
        QCOMPARE(resolver.folderIdCache().value(QStringLiteral("root/DJI_Media")), top);
    }

    // A transient failure is retried; any other failed answer reaches the caller, which never gets a folder it did
    // not ask for (the root) nor a second folder made because a search failed.
    void folderAnswers_data() {
        // failMethod and count choose which requests the emulator fails and how many times in a
        // row; fails says whether the error reaches the caller.
        QTest::addColumn<QString>("failMethod");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("fails");

        const QByteArray html = "<html><body>Service Unavailable</body></html>";
        // One 500 is absorbed by a retry, but five in a row are more than the resolver retries.
        QTest::newRow("search 500 once") << "GET" << 1 << 500 << QByteArray() << false;
        QTest::newRow("search 500 five times") << "GET" << 5 << 500 << QByteArray() << true;
        // A 200 whose body is HTML, or JSON of the wrong shape, is neither retried nor read as "no
        // such folder": it fails, carrying its 200 status.
        QTest::newRow("search 200 with HTML") << "GET" << 1 << 200 << html << true;
        QTest::newRow("search id not a string") << "GET" << 1 << 200 << QByteArray(R"({"files":[{"id":42}]})") << true;
        QTest::newRow("search files not an array") << "GET" << 1 << 200 << QByteArray(R"({"files":{}})") << true;
        // A 503 on creation is retried. A 403 permission error, an HTML 200 or a 201 without an id
        // ends as folderNotCreated.
        QTest::newRow("creation 503 once") << "POST" << 1 << 503 << QByteArray() << false;
        QTest::newRow("creation 403") << "POST" << 1 << 403
                                      << QByteArray(R"({"error":{"code":403,"message":"insufficientFilePermissions"}})")
                                      << true;
        QTest::newRow("creation 200 with HTML") << "POST" << 1 << 200 << html << true;
        QTest::newRow("creation 201 without id") << "POST" << 1 << 201 << QByteArray(R"({"name":"x"})") << true;
    }
    void folderAnswers() {
        QFETCH(QString, failMethod);
        QFETCH(int, count);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, fails);

        // The injected answers replace the next count requests of that method to the files
        // collection; later requests reach the emulator normally.
        m_emulator->failNext(count, failMethod, QStringLiteral("/drive/v3/files"), status, body);
        DriveFolderResolver resolver = quickResolver();
        if (fails) {
            try {
                awaitTask(resolver.getOrCreateFolder(QStringLiteral("Trip"), std::nullopt, m_token));
                QFAIL("no error");
            } catch (const DriveRequestError& error) {
                // The error keeps the HTTP status of the failed answer, even 200 or 201, and its
                // kind tells a failed search from a failed creation.
                QCOMPARE(error.statusCode(), status);
                QCOMPARE(error.kind(), failMethod == "GET" ? DriveRequestError::Kind::folderNotFound
                                                           : DriveRequestError::Kind::folderNotCreated);
            }
            // After a failure neither a folder nor a cache entry may remain.
            QVERIFY(foldersNamed(QStringLiteral("Trip")).isEmpty());
            QVERIFY(resolver.folderIdCache().isEmpty());
        }
        // Nothing cached after a failure, so the next call tries again and gets the one folder.
        const QString id = awaitTask(resolver.getOrCreateFolder(QStringLiteral("Trip"), std::nullopt, m_token));
        // Rows whose failure was retried away also end here, so a retried creation must not leave
        // two folders.
        QCOMPARE(foldersNamed(QStringLiteral("Trip")).size(), 1);
        QCOMPARE(id, foldersNamed(QStringLiteral("Trip")).first().id);
    }

    void failuresThatReachTheCaller() {
        DriveFolderResolver resolver = quickResolver();
        // A refused token is the caller's to refresh, never a silent fallback to the root folder.
        m_emulator->expireAllTokens();
        QVERIFY_THROWS_EXCEPTION(DriveUnauthorizedError,
                                 awaitTask(resolver.getOrCreateFolder(QStringLiteral("X"), std::nullopt, m_token)));
        // The listing, which otherwise settles for whatever it could read, still throws on a
        // refused token.
        QVERIFY_THROWS_EXCEPTION(DriveUnauthorizedError,
                                 awaitTask(resolver.fetchCloudExistingFiles(QStringLiteral("root"), m_token)));

        // A fresh token is minted because every earlier one was expired.
        m_token = m_emulator->mintTokens().accessToken;
        // Listening and then closing frees a port that nothing serves, so requests to it are
        // refused at connect time and surface as NetworkError.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        Endpoints::overrideBaseUrlForTesting(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort())));
        closed.close();
        QVERIFY_THROWS_EXCEPTION(NetworkError,
                                 awaitTask(resolver.getOrCreateFolder(QStringLiteral("X"), std::nullopt, m_token)));
        // A transport failure must leave the cache empty as well.
        QVERIFY(resolver.folderIdCache().isEmpty());
    }

    void listingFollowsEveryPage() {
        const QString folder = m_emulator->createFolder(QStringLiteral("Big"));
        // 1500 files with sizes 1 to 1500 and four-digit zero-padded numbers (i = 0 gives number
        // 0000 and size 1) are more than one page of 1000, so a second page is needed.
        for (int i = 0; i < 1500; ++i)
            m_emulator->addFile(QStringLiteral("DJI_%1.MP4").arg(i, 4, 10, QLatin1Char('0')), folder, qint64(i) + 1);
        // A subfolder inside and a file in the root are decoys that must not appear in the result.
        m_emulator->createFolder(QStringLiteral("Sub"), folder);
        m_emulator->addFile(QStringLiteral("elsewhere.MP4"), QStringLiteral("root"), 5);
        m_emulator->clearRequests();

        DriveFolderResolver resolver = quickResolver();
        const auto files = awaitTask(resolver.fetchCloudExistingFiles(folder, m_token));
        QCOMPARE(files.size(), 1500);
        QCOMPARE(files.value(QStringLiteral("DJI_0000.MP4")), 1);
        QCOMPARE(files.value(QStringLiteral("DJI_1499.MP4")), 1500);
        QVERIFY(!files.contains(QStringLiteral("Sub")));

        const auto requests = m_emulator->requests();
        // Exactly two requests: the first with pageSize 1000 and no page token, the second
        // carrying the token from the first answer.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.first().queryItem(QStringLiteral("pageSize")), QStringLiteral("1000"));
        QVERIFY(requests.first().queryItem(QStringLiteral("pageToken")).isEmpty());
        QVERIFY(!requests.last().queryItem(QStringLiteral("pageToken")).isEmpty());
        // The query restricts the listing to direct children that are not trashed.
        QCOMPARE(requests.first().queryItem(QStringLiteral("q")),
                 QStringLiteral("'%1' in parents and trashed = false").arg(folder));
    }

    // A listing only saves work, so a bad answer yields what could be read; each size must be a decimal string.
    void listingAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected"); // "name=size"

        // A failed or unreadable answer yields an empty map instead of an error.
        QTest::newRow("500") << 500 << QByteArray(R"({"error":{}})") << QStringList();
        QTest::newRow("200 with HTML") << 200 << QByteArray("<html></html>") << QStringList();
        QTest::newRow("no files array") << 200 << QByteArray(R"({"files":"none"})") << QStringList();
        // Traced: "a" is read as 1000 and then overwritten by its later 2000; "e" reads "+7" as 7.
        // A number instead of a string ("b"), an empty string, "12x", a missing size, a missing
        // name, a value too large for 64 bits and the bare 7 are all dropped.
        QTest::newRow("sizes of every form")
            << 200
            << QByteArray(R"({"files":[{"name":"a","size":"1000"},{"name":"b","size":1000},{"name":"c","size":""},)"
                          R"({"name":"d","size":"12x"},{"name":"e","size":"+7"},{"name":"f"},{"size":"3"},)"
                          R"({"name":"g","size":"99999999999999999999"},{"name":"a","size":"2000"},7]})")
            << QStringList{"a=2000", "e=7"};
    }
    void listingAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);

        // Only the first GET is replaced, so the listing reads exactly this body.
        m_emulator->failNext(1, QStringLiteral("GET"), QStringLiteral("/drive/v3/files"), status, body);
        DriveFolderResolver resolver = quickResolver();
        const auto files = awaitTask(resolver.fetchCloudExistingFiles(QStringLiteral("root"), m_token));
        QStringList actual;
        for (auto it = files.begin(); it != files.end(); ++it)
            actual.append(it.key() + "=" + QString::number(it.value()));
        // Sorting makes the comparison independent of the map's iteration order.
        actual.sort();
        QCOMPARE(actual, expected);
    }

    void mimeType_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        // Extensions match case-insensitively. Both MP4 and OSV give video/mp4, and unknown or
        // empty extensions give application/octet-stream.
        QTest::newRow("mp4") << "mp4"
                             << "video/mp4";
        QTest::newRow("MP4") << "MP4"
                             << "video/mp4";
        QTest::newRow("osv") << "OSV"
                             << "video/mp4";
        QTest::newRow("mov") << "MOV"
                             << "video/quicktime";
        QTest::newRow("jpg") << "jpg"
                             << "image/jpeg";
        QTest::newRow("JPEG") << "JPEG"
                              << "image/jpeg";
        QTest::newRow("dng") << "DNG"
                             << "image/x-adobe-dng";
        QTest::newRow("wav") << "WAV"
                             << "audio/wav";
        QTest::newRow("srt") << "SRT"
                             << "text/plain";
        QTest::newRow("lrf") << "LRF"
                             << "application/octet-stream";
        QTest::newRow("empty") << ""
                               << "application/octet-stream";
        // A leading dot is not stripped, so ".mp4" counts as unknown.
        QTest::newRow("leading dot kept") << ".mp4"
                                          << "application/octet-stream";
    }
    void mimeType() {
        QFETCH(QString, extension);
        QFETCH(QString, expected);
        QCOMPARE(DriveFolderResolver::mimeType(extension), expected);
    }

    void queryLiteral_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "DJI_Media"
                               << "'DJI_Media'";
        // The value is wrapped in single quotes and each quote becomes backslash-quote; the C++
        // literal shows the single backslash doubled.
        QTest::newRow("quote") << "Tom's"
                               << "'Tom\\'s'";
        // Backslashes are escaped before quotes. The input a\'b becomes 'a\\\'b': the backslash is
        // doubled, then the quote is escaped, so an input backslash cannot cancel the added
        // escape.
        QTest::newRow("backslash before quote") << "a\\'b"
                                                << "'a\\\\\\'b'";
    }
    void queryLiteral() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(DriveFolderResolver::queryLiteral(value), expected);
    }

    // Relies on the TZ pinned in initTestCase; the name is the local date as year-month-day.
    void dateFolderNameUsesLocalTime() {
        // 23:30 UTC is already the next day in Shanghai.
        QCOMPARE(DriveFolderResolver::dateFolderName(QDateTime(QDate(2024, 3, 1), QTime(23, 30), Qt::UTC)),
                 QStringLiteral("2024-03-02"));
    }
};

// Runs without a GUI application object; the moc include is needed because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestDriveFolderResolver)
#include "TestDriveFolderResolver.moc"
