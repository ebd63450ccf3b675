/*
 * Tests how AuthManager loads and saves auth.json and its secret store: reading the file with a
 * fallback for each setting, setters that normalise values, moving secrets out of the file into
 * the store, and keeping the file private. Every test builds its own TestEnvironment and a
 * MemorySecretStore whose items, refuseWrites, failReads and log fields let it preset, block and
 * inspect store traffic. Loading and store writes are asynchronous, so the helpers block on
 * ready() and flushSecrets() before results are checked. Two tests share the file with a second
 * manager or hold its lock from outside, to check that writers merge rather than overwrite.
 */
#include "account/AuthManager.h"
#include "common/PrivateFile.h"
#include "common/SharedFileLock.h"
#include "support/AwaitTask.h"
#include "support/MemorySecretStore.h"
#include "support/TestEnvironment.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include <sys/stat.h>

namespace {

// Blocks until the first load of file and store has finished, so the test checks settled values.
std::unique_ptr<AuthManager> loadedManager(const std::shared_ptr<MemorySecretStore>& store) {
    auto manager = std::make_unique<AuthManager>(store);
    awaitTask(manager->ready());
    return manager;
}

// Waits for queued store writes; the result is dropped here, and tests that expect a refusal await
// flushSecrets themselves.
void flush(AuthManager& manager) {
    awaitTask(manager.flushSecrets());
}

// A missing or unreadable file gives an empty array, which readJson turns into an empty object.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions = {}) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    if (permissions)
        QVERIFY(file.setPermissions(permissions));
}

QJsonObject readJson(const QString& path) {
    return QJsonDocument::fromJson(readFile(path)).object();
}

// Keeps only the permission bits, including setuid, setgid and sticky, so a result compares
// directly with 0600; a failed stat, as for a missing file, gives 0.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Lists the copies a load renames aside; AllEntries is needed because in the folder row the
// renamed entry is a directory.
QStringList setAsideFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("auth.json.unreadable-*")}, QDir::AllEntries | QDir::System);
}

} // namespace

class TestAuthConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheFile_data() {
        QTest::addColumn<QByteArray>("content"); // "<dir>" makes auth.json a folder, "<none>" leaves it out
        QTest::addColumn<QString>("targetFolder");
        QTest::addColumn<bool>("dateSubfolders");
        QTest::addColumn<qint64>("minVideoSizeMB");
        QTest::addColumn<QString>("clientId"); // "<absent>" when absent
        QTest::addColumn<bool>("setAside");

        const QString absent = QStringLiteral("<absent>");
        const QString dji = QStringLiteral("DJI_Media");
        // Without a usable file every setting keeps its default: folder DJI_Media, date subfolders
        // on, minimum 10 MB and no client id. A missing or empty file counts as new, while a
        // folder, binary bytes or a top-level array is set aside.
        QTest::newRow("missing") << QByteArray("<none>") << dji << true << qint64(10) << absent << false;
        QTest::newRow("empty") << QByteArray() << dji << true << qint64(10) << absent << false;
        QTest::newRow("folder") << QByteArray("<dir>") << dji << true << qint64(10) << absent << true;
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe{\x01", 5) << dji << true << qint64(10) << absent << true;
        QTest::newRow("array") << QByteArray("[1,2]") << dji << true << qint64(10) << absent << true;
        // Keys no setting uses, such as tokenExpiry and extra, do not stop the rest from loading,
        // and a minimum of 0 is read as given although the setter would raise it to 1.
        QTest::newRow("complete") << QByteArray(
                                         R"({"clientId":"id","targetFolder":"Trips","createDateSubfolder":false,)"
                                         R"("minVideoSizeMB":0,"tokenExpiry":"1.0","extra":[1]})")
                                  << QStringLiteral("Trips") << false << qint64(0) << QStringLiteral("id") << false;
        // A JSON null is treated like a missing key, and the file is not set aside.
        QTest::newRow("nulls count as absent")
            << QByteArray(R"({"clientId":null,"targetFolder":null,"minVideoSizeMB":null,"createDateSubfolder":null})")
            << dji << true << qint64(10) << absent << false;
        // One bad value costs its own setting only: the others stay and the file is not set aside.
        const QString id = QStringLiteral("id");
        QTest::newRow("flag as string") << QByteArray(R"({"clientId":"id","createDateSubfolder":"false"})") << dji
                                        << true << qint64(10) << id << false;
        QTest::newRow("size as text") << QByteArray(
                                             R"({"clientId":"id","targetFolder":"Trips","minVideoSizeMB":"ten"})")
                                      << QStringLiteral("Trips") << true << qint64(10) << id << false;
        // A size must be a whole number of at least 0: the text ten, 2.5 and -5 each fall back to
        // 10.
        QTest::newRow("size with fraction")
            << QByteArray(R"({"clientId":"id","minVideoSizeMB":2.5})") << dji << true << qint64(10) << id << false;
        QTest::newRow("negative size") << QByteArray(R"({"clientId":"id","minVideoSizeMB":-5})") << dji << true
                                       << qint64(10) << id << false;
        // As the row name says, this size in bytes would not fit a qint64, so it falls back like
        // the other bad sizes.
        QTest::newRow("size beyond 64-bit bytes") << QByteArray(R"({"clientId":"id","minVideoSizeMB":8796093022208})")
                                                  << dji << true << qint64(10) << id << false;
        QTest::newRow("secret as number")
            << QByteArray(R"({"clientId":"id","clientSecret":7})") << dji << true << qint64(10) << id << false;
        // A non-string clientId leaves the id absent, yet the folder is still read.
        QTest::newRow("client id as number") << QByteArray(R"({"clientId":7,"targetFolder":"Trips"})")
                                             << QStringLiteral("Trips") << true << qint64(10) << absent << false;
        // The folder name is trimmed at both ends only: all blanks give the default, and inner
        // double spaces stay.
        QTest::newRow("blank folder") << QByteArray(R"({"targetFolder":"   "})") << dji << true << qint64(10) << absent
                                      << false;
        QTest::newRow("folder with blanks") << QByteArray(R"({"targetFolder":"  My  Trips \n"})")
                                            << QStringLiteral("My  Trips") << true << qint64(10) << absent << false;
    }
    void readsTheFile() {
        QFETCH(QByteArray, content);
        QFETCH(QString, targetFolder);
        QFETCH(bool, dateSubfolders);
        QFETCH(qint64, minVideoSizeMB);
        QFETCH(QString, clientId);
        QFETCH(bool, setAside);

        TestEnvironment env;
        QDir().mkpath(env.applicationFolder());
        const QString path = env.applicationFolder() + QStringLiteral("/auth.json");
        if (content == "<dir>")
            QDir().mkpath(path);
        else if (content != "<none>")
            writeFile(path, content);

        auto store = std::make_shared<MemorySecretStore>();
        // With a secret already stored, hasClientCredentials turns only on whether the file gave a
        // client id.
        store->items.insert(QStringLiteral("client_secret"), QStringLiteral("kept"));
        auto manager = loadedManager(store);
        QCOMPARE(manager->settings().getTargetFolder(), targetFolder);
        QCOMPARE(manager->settings().getCreateDateSubfolder(), dateSubfolders);
        QCOMPARE(manager->settings().getMinVideoSizeMB(), minVideoSizeMB);
        QCOMPARE(manager->getClientId().value_or(QStringLiteral("<absent>")), clientId);
        // The secrets come from the store whatever the file held.
        QCOMPARE(manager->getClientSecret(), std::optional<QString>(QStringLiteral("kept")));
        QCOMPARE(manager->hasClientCredentials(), clientId != QStringLiteral("<absent>"));
        QCOMPARE(setAsideFiles(env.applicationFolder()).size(), setAside ? 1 : 0);

        // The next change writes a readable file in its place.
        manager->settings().setMinVideoSizeMB(42);
        // The write succeeds even in the folder row, since the directory no longer sits at the
        // path after being set aside.
        QCOMPARE(readJson(path).value(QStringLiteral("minVideoSizeMB")).toInteger(), 42);
    }

    void writesCompactJsonWithoutSecrets() {
        TestEnvironment env;
        auto store = std::make_shared<MemorySecretStore>();
        auto manager = loadedManager(store);
        const QString path = manager->storagePath();
        QCOMPARE(path, env.applicationFolder() + QStringLiteral("/auth.json"));

        // The folder is trimmed before saving, and the new file holds targetFolder alone, with no
        // keys for settings still at their defaults.
        manager->settings().setTargetFolder(QStringLiteral("  Trips  "));
        QCOMPARE(readFile(path), QByteArray(R"({"targetFolder":"Trips"})"));

        QSignalSpy credentials(manager.get(), &AuthManager::hasClientCredentialsChanged);
        // Spaces, tabs and newlines are trimmed from both values; the plus and slash inside the
        // secret stay.
        manager->saveClientCredentials(QStringLiteral(" id.apps \n"), QStringLiteral("\tse+cr/et "));
        QVERIFY(manager->hasClientCredentials());
        QVERIFY(!credentials.isEmpty());
        QCOMPARE(manager->getClientId(), std::optional<QString>(QStringLiteral("id.apps")));
        // The secret reaches the store only once the flush is done, and it never appears in the
        // file.
        flush(*manager);
        QCOMPARE(store->items.value(QStringLiteral("client_secret")), QStringLiteral("se+cr/et"));
        QVERIFY(!readFile(path).contains("se+cr/et"));
        QCOMPARE(readJson(path), QJsonObject({{QStringLiteral("clientId"), QStringLiteral("id.apps")},
                                              {QStringLiteral("targetFolder"), QStringLiteral("Trips")}}));
        // No space anywhere shows the JSON is written compactly.
        QVERIFY(!readFile(path).contains(' '));
    }

    void settersNormalise_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("stored");
        // The setter raises any minimum below 1 to 1 and sets no upper bound, so 250 is kept.
        QTest::newRow("zero") << qint64(0) << qint64(1);
        QTest::newRow("negative") << qint64(-5) << qint64(1);
        QTest::newRow("one") << qint64(1) << qint64(1);
        QTest::newRow("above the form's limit") << qint64(250) << qint64(250);
    }
    // A tiny limit never becomes "none"; out of range or not a number is no limit.
    void speedLimitNormalised_data() {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("kept");
        QTest::newRow("none") << 0.0 << 0.0;
        QTest::newRow("tiny") << 0.000000001 << SyncSettings::minUploadSpeedLimitMBps;
        QTest::newRow("negative") << -1.0 << 0.0;
        QTest::newRow("above the most") << 20000.0 << SyncSettings::maxUploadSpeedLimitMBps;
        QTest::newRow("not a number") << std::nan("") << 0.0;
    }
    void speedLimitNormalised() {
        QFETCH(double, given);
        QFETCH(double, kept);
        TestEnvironment env;
        auto manager = loadedManager(std::make_shared<MemorySecretStore>());
        manager->settings().setUploadSpeedLimitMBps(given);
        QCOMPARE(manager->settings().getUploadSpeedLimitMBps(), kept);
    }

    void settersNormalise() {
        QFETCH(qint64, size);
        QFETCH(qint64, stored);
        TestEnvironment env;
        auto manager = loadedManager(std::make_shared<MemorySecretStore>());
        manager->settings().setMinVideoSizeMB(size);
        QCOMPARE(manager->settings().getMinVideoSizeMB(), stored);
        QCOMPARE(readJson(manager->storagePath()).value(QStringLiteral("minVideoSizeMB")).toInteger(), stored);

        // A blank folder is saved as an empty string rather than removed, and reading it back
        // gives DJI_Media.
        manager->settings().setTargetFolder(QStringLiteral(" \t "));
        QCOMPARE(readJson(manager->storagePath()).value(QStringLiteral("targetFolder")), QJsonValue(QString()));
        QCOMPARE(manager->settings().getTargetFolder(), QStringLiteral("DJI_Media"));
        manager->settings().setCreateDateSubfolder(false);
        QCOMPARE(manager->settings().getCreateDateSubfolder(), false);
    }

    void takesSecretsOverFromTheFile_data() {
        QTest::addColumn<bool>("storeAccepts");
        QTest::newRow("store accepts") << true;
        QTest::newRow("store refuses") << false;
    }
    void takesSecretsOverFromTheFile() {
        QFETCH(bool, storeAccepts);
        TestEnvironment env;
        QDir().mkpath(env.applicationFolder());
        const QString path = env.applicationFolder() + QStringLiteral("/auth.json");
        // An older file holds the client secret and refresh token in plain text, while the store
        // holds a different secret and an access token.
        writeFile(path, R"({"clientId":"id","clientSecret":"from-file","refreshToken":"r1","targetFolder":"T"})");

        auto store = std::make_shared<MemorySecretStore>();
        store->items.insert(QStringLiteral("client_secret"), QStringLiteral("older"));
        store->items.insert(QStringLiteral("access_token"), QStringLiteral("a-stored"));
        store->refuseWrites = !storeAccepts;
        auto manager = loadedManager(store);

        QVERIFY(manager->isAuthenticated());
        QVERIFY(manager->hasClientCredentials());
        // The file's secret wins over the stored one, and its refresh token alone makes the
        // manager signed in; the access token still comes from the store.
        QCOMPARE(manager->getClientSecret(), std::optional<QString>(QStringLiteral("from-file")));
        QCOMPARE(manager->config().accessToken, std::optional<QString>(QStringLiteral("a-stored")));
        const QJsonObject file = readJson(path);
        QCOMPARE(file.value(QStringLiteral("targetFolder")).toString(), QStringLiteral("T"));
        // When the store takes the secrets, they leave the file, which is rewritten with mode
        // 0600.
        if (storeAccepts) {
            QCOMPARE(store->items.value(QStringLiteral("client_secret")), QStringLiteral("from-file"));
            QCOMPARE(store->items.value(QStringLiteral("refresh_token")), QStringLiteral("r1"));
            QVERIFY(!file.contains(QStringLiteral("clientSecret")));
            QVERIFY(!file.contains(QStringLiteral("refreshToken")));
            QCOMPARE(modeOf(path), mode_t(0600));
        } else {
            QCOMPARE(store->items.value(QStringLiteral("client_secret")), QStringLiteral("older"));
            QVERIFY(!awaitTask(manager->flushSecrets()));
        }

        // A later write keeps a refused secret in the file, so it is never lost; never one the store holds.
        manager->settings().setTargetFolder(QStringLiteral("U"));
        const QJsonObject rewritten = readJson(path);
        QCOMPARE(rewritten.contains(QStringLiteral("clientSecret")), !storeAccepts);
        QCOMPARE(rewritten.contains(QStringLiteral("refreshToken")), !storeAccepts);
        // The access token came from the store and is never written to the file, whatever the
        // store does.
        QVERIFY(!rewritten.contains(QStringLiteral("accessToken")));
    }

    void keepsValuesWhenTheStoreFails() {
        TestEnvironment env;
        auto store = std::make_shared<MemorySecretStore>();
        store->items.insert(QStringLiteral("refresh_token"), QStringLiteral("r"));
        store->failReads = true;
        auto manager = loadedManager(store);
        QVERIFY(!manager->isAuthenticated()); // an unreadable item counts as absent

        // With writes refused as well, the secret lives only in memory: the flush fails,
        // credentials still count, and unlike a secret first read from auth.json it is not written
        // to the file.
        store->refuseWrites = true;
        manager->saveClientCredentials(QStringLiteral("id"), QStringLiteral("secret"));
        QVERIFY(!awaitTask(manager->flushSecrets()));
        QCOMPARE(manager->getClientSecret(), std::optional<QString>(QStringLiteral("secret")));
        QVERIFY(manager->hasClientCredentials());
        QVERIFY(!readFile(manager->storagePath()).contains("secret"));

        store->refuseWrites = false;
        manager->setClientSecret(QStringLiteral("secret2"));
        QVERIFY(awaitTask(manager->flushSecrets()));
        QCOMPARE(store->items.value(QStringLiteral("client_secret")), QStringLiteral("secret2"));
    }

    void changesDuringLoadingWin() {
        TestEnvironment env;
        auto store = std::make_shared<MemorySecretStore>();
        store->items.insert(QStringLiteral("client_secret"), QStringLiteral("old"));
        AuthManager manager(store);
        // Construction starts loading without waiting, so the secret below is set before the store
        // reads finish.
        QVERIFY(!manager.isReady());
        manager.setClientSecret(QStringLiteral("new"));
        // The value set during loading is not overwritten by the older stored one, and its write
        // is queued behind the three reads.
        awaitTask(manager.ready());
        QVERIFY(awaitTask(manager.flushSecrets()));
        QCOMPARE(manager.getClientSecret(), std::optional<QString>(QStringLiteral("new")));
        QCOMPARE(store->items.value(QStringLiteral("client_secret")), QStringLiteral("new"));
        // Store operations run one at a time in the order they were asked for.
        QCOMPARE(store->log,
                 QStringList({QStringLiteral("read client_secret"), QStringLiteral("read access_token"),
                              QStringLiteral("read refresh_token"), QStringLiteral("write client_secret")}));
    }

    void signOutKeepsCredentialsAndSettings() {
        TestEnvironment env;
        QDir().mkpath(env.applicationFolder());
        writeFile(env.applicationFolder() + QStringLiteral("/auth.json"),
                  R"({"clientId":"id","tokenExpiry":"5.0","userEmail":"a@b.c","minVideoSizeMB":3})");
        auto store = std::make_shared<MemorySecretStore>();
        store->items = {{QStringLiteral("client_secret"), QStringLiteral("s")},
                        {QStringLiteral("access_token"), QStringLiteral("a")},
                        {QStringLiteral("refresh_token"), QStringLiteral("r")}};
        auto manager = loadedManager(store);
        QVERIFY(manager->isAuthenticated());
        QCOMPARE(manager->userEmail(), QStringLiteral("a@b.c"));

        // signOut removes both tokens from the store and the session keys tokenExpiry and
        // userEmail from the file, but keeps the client secret, client id and minVideoSizeMB.
        manager->signOut();
        flush(*manager);
        QVERIFY(!manager->isAuthenticated());
        QVERIFY(!manager->hasUserEmail());
        QVERIFY(manager->hasClientCredentials());
        QCOMPARE(store->items.keys(), QStringList{QStringLiteral("client_secret")});
        QCOMPARE(readJson(manager->storagePath()), QJsonObject({{QStringLiteral("clientId"), QStringLiteral("id")},
                                                                {QStringLiteral("minVideoSizeMB"), 3}}));
    }

    // Two managers on one auth.json and one secret store, as two processes are: each writes only what it changed,
    // and each takes in the other's change without a restart.
    void twoWritersKeepEachOthersChanges() {
        TestEnvironment env;
        QDir().mkpath(env.applicationFolder());
        writeFile(env.applicationFolder() + QStringLiteral("/auth.json"),
                  R"({"clientId":"id","tokenExpiry":"5.0","userEmail":"a@b.c"})");
        auto store = std::make_shared<MemorySecretStore>();
        store->items = {{QStringLiteral("client_secret"), QStringLiteral("s")},
                        {QStringLiteral("refresh_token"), QStringLiteral("r")}};
        // Both managers load before either writes, so cli's copy of the settings is stale when it
        // saves.
        auto app = loadedManager(store);
        auto cli = loadedManager(store);
        QSignalSpy appSettings(&app->settings(), &SyncSettings::settingsChanged);

        app->settings().setTargetFolder(QStringLiteral("MyTrips"));
        cli->settings().setMinVideoSizeMB(50); // from a copy that has not seen MyTrips yet
        // cli merged app's change from disk instead of writing its stale copy, so both new keys
        // are present and the untouched session keys survive.
        QCOMPARE(readJson(app->storagePath()), QJsonObject({{QStringLiteral("clientId"), QStringLiteral("id")},
                                                            {QStringLiteral("tokenExpiry"), QStringLiteral("5.0")},
                                                            {QStringLiteral("userEmail"), QStringLiteral("a@b.c")},
                                                            {QStringLiteral("targetFolder"), QStringLiteral("MyTrips")},
                                                            {QStringLiteral("minVideoSizeMB"), 50}}));
        QCOMPARE(cli->settings().getTargetFolder(), QStringLiteral("MyTrips"));
        // app takes in cli's change only later, so the check is retried while events run;
        // settingsChanged must have fired.
        QTRY_COMPARE(app->settings().getMinVideoSizeMB(), 50);
        QVERIFY(!appSettings.isEmpty());

        // A sign-out in one shows in the other's published state.
        QVERIFY(app->isAuthenticated());
        cli->signOut();
        flush(*cli);
        QTRY_VERIFY(!app->isAuthenticated());
        QVERIFY(!app->hasUserEmail());
        QCOMPARE(app->settings().getTargetFolder(), QStringLiteral("MyTrips"));
        QVERIFY(app->hasClientCredentials());
    }

    // A lock held elsewhere for long: the change stays in force here and is written with the next one.
    void lockHeldElsewhereKeepsTheChange() {
        TestEnvironment env;
        auto manager = loadedManager(std::make_shared<MemorySecretStore>());
        // A short wait makes the blocked write give up quickly; the guard restores the default
        // wait even when a failed check returns early.
        SharedFileLock::setDefaultWaitForTesting(std::chrono::milliseconds(200));
        const auto restore = qScopeGuard([] { SharedFileLock::setDefaultWaitForTesting(SharedFileLock::defaultWait); });
        SharedFileLock held = SharedFileLock::forFile(manager->storagePath());
        QVERIFY(held.lock());
        // The lock cannot be had, yet the new value stays in force in memory while the file is
        // left without it.
        manager->settings().setTargetFolder(QStringLiteral("Held"));
        QCOMPARE(manager->settings().getTargetFolder(), QStringLiteral("Held"));
        QVERIFY(!readJson(manager->storagePath()).contains(QStringLiteral("targetFolder")));
        held.unlock();
        // Once the lock is free, the next change writes the held-over folder along with the new
        // size.
        manager->settings().setMinVideoSizeMB(20);
        QCOMPARE(readJson(manager->storagePath()).value(QStringLiteral("targetFolder")).toString(),
                 QStringLiteral("Held"));
        QCOMPARE(readJson(manager->storagePath()).value(QStringLiteral("minVideoSizeMB")).toInt(), 20);
    }

    void fileIsPrivate_data() {
        QTest::addColumn<int>("existingMode"); // 0: no file before
        QTest::newRow("created") << 0;
        QTest::newRow("wider file rewritten") << 0644;
        QTest::newRow("world-writable file rewritten") << 0666;
    }
    void fileIsPrivate() {
        QFETCH(int, existingMode);
        TestEnvironment env;
        QDir().mkpath(env.applicationFolder());
        const QString path = env.applicationFolder() + QStringLiteral("/auth.json");
        // Existing files are first widened, so the test checks that a rewrite narrows the mode,
        // not only that a new file starts private.
        if (existingMode) {
            writeFile(path, R"({"targetFolder":"T"})");
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(existingMode)), 0);
        }
        // With the umask cleared nothing narrows newly created files, so a 0600 result must come
        // from the code under test.
        const mode_t oldMask = ::umask(0);
        // The writer alone, without the manager's chmod afterwards: private from the first byte on.
        const QString other = env.applicationFolder() + QStringLiteral("/other.json");
        if (existingMode) {
            writeFile(other, "{}");
            QCOMPARE(::chmod(QFile::encodeName(other).constData(), mode_t(existingMode)), 0);
        }
        const bool written = PrivateFile::writeAtomically(other, "{\"a\":1}");
        auto manager = loadedManager(std::make_shared<MemorySecretStore>());
        manager->settings().setCreateDateSubfolder(true);
        ::umask(oldMask);
        // The umask was restored before any check, since a failing QVERIFY returns from the test
        // at once and would leave it cleared.
        QVERIFY(written);
        QCOMPARE(modeOf(other), mode_t(0600));
        QCOMPARE(readFile(other), QByteArray("{\"a\":1}"));
        QVERIFY(QFile::remove(other));
        QCOMPARE(modeOf(path), mode_t(0600));
        // Once other.json is removed only auth.json remains, so neither write leaves a temporary
        // file behind.
        QCOMPARE(QDir(env.applicationFolder()).entryList(QDir::Files), QStringList{QStringLiteral("auth.json")});
    }
};

QTEST_GUILESS_MAIN(TestAuthConfig)
#include "TestAuthConfig.moc"
