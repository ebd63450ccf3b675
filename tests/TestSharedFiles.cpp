// Several tidemark-cli processes on one application folder at once: two syncs of one card, two syncs of disjoint
// files, a setting changed while a sign-in completes (the browser's redirect goes to 127.0.0.1:8085), a sign-out
// while another process refreshes its token, and an uploader killed with SIGKILL while another writes. Nothing a
// process wrote is lost to another's write, every file reaches Drive exactly once, a sign-out is final.
// Runs as TIDEMARK_KEYRING_SESSION inside a private D-Bus session with an unlocked gnome-keyring, because the CLI
// keeps its tokens in the keyring; the card is a real tmpfs, so it needs root.
#include "DriveEmulator.h"
#include "account/AuthManager.h"
#include "ledger/Ledger.h"
#include "ledger/LedgerFile.h"
#include "media/DeviceDetector.h"
#include "panel/ChecklistRules.h"
#include "panel/PanelModel.h"
#include "platform/QtKeychainSecretStore.h"
#include "support/AwaitTask.h"
#include "support/EmulatorFixture.h"
#include "support/SampleFiles.h"
#include "support/SignedInAccount.h"
#include "support/TestEnvironment.h"
#include "texts/LocalizationManager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

#include <memory>

namespace {

// One sample file on the card: its name, its size in bytes, the md5 that SampleFiles::write
// returns, and the ledger fingerprint computed in init.
struct Source {
    QString name;
    qint64 size;
    QString md5;
    QString fingerprint;
};

// Path to the built CLI, fixed at build time through the TIDEMARK_BIN_DIR macro.
QString cliPath() {
    return QStringLiteral(TIDEMARK_BIN_DIR "/tidemark-cli");
}

// Standard output followed by standard error. Reading drains both buffers, so a later call returns
// only what came after this one.
QString output(QProcess* process) {
    return QString::fromUtf8(process->readAllStandardOutput() + process->readAllStandardError());
}

} // namespace

// Each test runs tidemark-cli processes against one application folder and a fresh Drive emulator,
// then checks Drive, the ledger, the locks and the keyring for lost or repeated work.
class TestSharedFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_environment;
    // Rebuilt in init, so no test sees another's files, sessions or request log.
    std::unique_ptr<EmulatorFixture> m_google;
    // Points into m_google's drive; cleanup nulls it before the fixture goes away.
    DriveEmulator* m_emulator = nullptr;
    // Lives as long as the test object; its path reaches the CLI as TIDEMARK_VOLUME_ROOTS.
    QTemporaryDir m_volumes;
    QString m_card;
    // Ends with a slash, so a file name appended to it forms a full path.
    QString m_media;
    // Set only after a successful mount, so cleanup unmounts only what init mounted.
    bool m_mounted = false;
    QList<Source> m_sources;
    // Each process is a child of this object, and cleanup kills and deletes it after its test.
    QList<QProcess*> m_processes;

    QString appFile(const QString& name) const { return m_environment->applicationFolder() + QLatin1Char('/') + name; }

    // Returns an empty object when the file is missing or cannot be read; JSON that does not parse
    // also ends up as an empty object.
    QJsonObject jsonFile(const QString& name) const {
        QFile file(appFile(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Starts without waiting. The child inherits this process's environment, plus the emulator's
    // address and the volume folder, so the CLI finds the card and talks only to the emulator.
    QProcess* start(const QStringList& arguments) {
        auto* process = new QProcess(this);
        m_processes.append(process);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TIDEMARK_GOOGLE_BASE_URL"), m_emulator->baseUrl().toString());
        environment.insert(QStringLiteral("TIDEMARK_VOLUME_ROOTS"), m_volumes.path());
        process->setProcessEnvironment(environment);
        process->start(cliPath(), arguments);
        return process;
    }

    // Runs the command to its end; its output when it exited 0, else the test fails with the output.
    QString run(const QStringList& arguments) {
        // qFail marks the test as failed but does not leave the calling test function, which goes
        // on with the text returned here.
        QProcess* process = start(arguments);
        const bool finished = process->waitForFinished(120000);
        const QString text = output(process);
        if (!finished || process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
            QTest::qFail(qPrintable(arguments.join(' ') + QStringLiteral(" failed: ") + text), __FILE__, __LINE__);
        return text;
    }

    // A slice of the sample paths: (3, 3) gives sources 3, 4 and 5.
    QStringList mediaPaths(qsizetype from, qsizetype count) const {
        QStringList paths;
        for (const Source& source : m_sources.mid(from, count))
            paths.append(m_media + source.name);
        return paths;
    }

    // Every file exactly once in Drive with its content, each with its ledger record, no session left over.
    void verifyAllSyncedOnce() {
        const QJsonObject ledger = jsonFile("ledger.json");
        for (const Source& source : m_sources) {
            QList<DriveEmulator::File> copies;
            // Counts live copies by name, leaving out folders and trashed files, so a duplicate
            // upload shows as a second copy.
            for (const DriveEmulator::File& file : m_emulator->files())
                if (file.name == source.name && !file.isFolder() && !file.trashed)
                    copies.append(file);
            QVERIFY2(copies.size() == 1,
                     qPrintable(source.name + QStringLiteral(" is in Drive %1 times").arg(copies.size())));
            QCOMPARE(copies.first().md5, source.md5);
            const QString recorded = ledger.value(source.fingerprint).toObject().value("cloudFileId").toString();
            // The ledger record, keyed by the file's fingerprint, must name this exact Drive file
            // or hold the cloud_reconciled marker.
            QVERIFY2(recorded == copies.first().id || recorded == QStringLiteral("cloud_reconciled"),
                     qPrintable(source.name + " has no ledger record"));
        }
        // An empty object also passes when the file is absent.
        QVERIFY2(jsonFile("resumable_sessions.json").isEmpty(), "a session outlived its finished file");
        QStringList folders;
        for (const DriveEmulator::File& folder : m_emulator->folders())
            folders.append(folder.name);
        // Folder names must be unique: two processes that each created the target folder would
        // leave the list longer than the set.
        QCOMPARE(folders.size(), QSet<QString>(folders.cbegin(), folders.cend()).size());
    }

    std::optional<QString> storedSecret(const QString& key) {
        // A fresh store each time, so it reads whatever the CLI left in the keyring.
        QtKeychainSecretStore store;
        return awaitTask(store.read(key));
    }

private slots:
    void initTestCase() {
        // The class is skipped, not failed, outside the keyring session, without the built CLI, or
        // without root.
        if (qEnvironmentVariableIsEmpty("TIDEMARK_KEYRING_SESSION"))
            QSKIP("needs the private keyring session of support/run-with-keyring.sh");
        if (!QFile::exists(cliPath()))
            QSKIP("tidemark-cli is not built");
        if (geteuid() != 0)
            QSKIP("mounting a card needs root");
    }

    void init() {
        m_environment = std::make_unique<TestEnvironment>();
        m_google = std::make_unique<EmulatorFixture>();
        QVERIFY2(m_google->start(), "the Drive emulator did not start");
        m_emulator = &m_google->drive();

        m_card = m_volumes.path() + QStringLiteral("/POCKET3");
        QVERIFY(QDir().mkpath(m_card));
        // A 128 MB tmpfs makes a real mount point that the CLI detects as a card.
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=128m", "tmpfs", m_card}) != 0)
            QSKIP("this root may not mount file systems");
        m_mounted = true;
        m_media = m_card + QStringLiteral("/DCIM/100MEDIA/");
        QVERIFY(QDir().mkpath(m_media));
        // The first clip takes two chunks: an uploader can be caught holding it.
        m_sources = {
            {"DJI_20260314120100_0001_D.MP4", 30000000, {}, {}}, {"DJI_20260314120200_0002_D.MP4", 11000000, {}, {}},
            {"DJI_20260314120300_0003_D.MP4", 13000000, {}, {}}, {"DJI_20260314120400_0004.JPG", 300000, {}, {}},
            {"DJI_20260314120500_0005_D.MP4", 10600000, {}, {}}, {"DJI_20260314120600_0006.JPG", 200000, {}, {}}};
        // A different seed for each file, so no two sample files share their content.
        quint32 seed = 1;
        for (Source& source : m_sources) {
            source.md5 = SampleFiles::write(m_media + source.name, source.size, seed++);
            // The fingerprint is computed the same way as the ledger's, so verifyAllSyncedOnce can
            // find each record by it; a failure leaves an empty string.
            source.fingerprint = Ledger::calculateFingerprintSync(m_media + source.name, source.size).value_or("");
        }

        // Signed in, the secrets already in the keyring.
        SignedInAccount account = SignedInAccount::mintedBy(*m_emulator);
        // The uploads go under "Trips", the same root as the earlier records' "Trips/old".
        account.config.targetFolder = QStringLiteral("Trips");
        QVERIFY(
            account.writeAndTakeOver(m_environment->applicationFolder(), std::make_shared<QtKeychainSecretStore>()));
    }

    // Kills any child that is still running so it cannot write into the next test's folder; umount
    // -l detaches the card even while something holds it.
    void cleanup() {
        for (QProcess* process : std::as_const(m_processes)) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
            delete process;
        }
        m_processes.clear();
        if (m_mounted)
            QProcess::execute("umount", {"-l", m_card});
        m_mounted = false;
        m_emulator = nullptr;
        // The emulator goes before the environment, and its pointer was nulled just above.
        m_google.reset();
        m_environment.reset();
    }

    void twoSyncsAtOnce_data() {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        // Rows: both runs scan the whole card; the runs name halves with no file in common (0–2
        // and 3–5); both runs name all six files.
        QTest::newRow("the same card") << QStringList{"sync"} << QStringList{"sync"};
        QTest::newRow("disjoint files") << (QStringList{"sync"} + mediaPaths(0, 3))
                                        << (QStringList{"sync"} + mediaPaths(3, 3));
        QTest::newRow("the same files named")
            << (QStringList{"sync"} + mediaPaths(0, 6)) << (QStringList{"sync"} + mediaPaths(0, 6));
    }

    void twoSyncsAtOnce() {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        // A ledger with records of earlier cards: none of them may be lost to either writer.
        QMap<QString, LedgerEntry> earlier;
        for (int i = 0; i < 200; ++i) {
            // Zero-padded to 64 digits, so each key is distinct and has a fixed length; sizes run
            // from 1000 to 1199.
            const QString fingerprint = QStringLiteral("%1").arg(i, 64, 10, QLatin1Char('0'));
            earlier.insert(fingerprint, LedgerEntry{fingerprint, QStringLiteral("OLD_%1.MP4").arg(i), 1000 + i,
                                                    QStringLiteral("old-%1").arg(i), QStringLiteral("Trips/old"),
                                                    QDateTime::currentDateTimeUtc().addDays(-1), std::nullopt,
                                                    std::nullopt, std::nullopt, std::nullopt});
        }
        // Written before either process starts, so both load it and each write must keep these
        // entries.
        QVERIFY(LedgerFile::write(appFile("ledger.json"), earlier));

        // About 1.2 s per clip: the two runs overlap for their whole length.
        m_emulator->setBandwidthMbps(80);
        QProcess* a = start(first + QStringList{"--json"});
        QProcess* b = start(second + QStringList{"--json"});
        // Both runs must exit 0; one that loses a race with the other may not report a failure.
        for (QProcess* process : {a, b}) {
            QVERIFY(process->waitForFinished(180000));
            QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                     qPrintable(output(process)));
        }
        verifyAllSyncedOnce();
        const QJsonObject ledger = jsonFile("ledger.json");
        for (const QString& fingerprint : earlier.keys())
            QVERIFY2(ledger.contains(fingerprint), "an earlier record was lost");
        // 200 earlier records plus 6 new ones gives 206: exactly one new record per sample file.
        QCOMPARE(ledger.size(), earlier.size() + m_sources.size());
        // Each run must remove the lock files it made.
        QVERIFY2(QDir(appFile("locks")).entryList(QDir::Files).isEmpty(), "a lock outlived its run");
    }

    // The CLI login waits for the browser while two settings are changed; its tokens join them, nothing is undone.
    void settingsChangedWhileASignInCompletes() {
        // With --no-browser the login prints the authorization address as its first line and waits
        // for the redirect.
        QProcess* login = start({"login", "--no-browser"});
        // Waits for that line, or for the process to exit, so a failed login does not hang the
        // test.
        QVERIFY(QTest::qWaitFor([&] { return login->canReadLine() || login->state() == QProcess::NotRunning; }, 30000));
        const QString url = QString::fromUtf8(login->readLine()).trimmed();
        QVERIFY2(url.startsWith("http"), qPrintable(url + output(login)));

        // Both settings are written while the login still waits to write its tokens.
        run({"config", "set", "target-folder", "MyTrips"});
        run({"config", "set", "min-video-mb", "50"});
        QProcess browser;
        // curl -L follows the emulator's redirect to the login's callback, as a browser would.
        browser.start("curl", {"-sS", "-L", "--max-time", "30", "-o", "/dev/null", url});
        QVERIFY(browser.waitForFinished(40000));
        QVERIFY(login->waitForFinished(30000));
        QVERIFY2(login->exitCode() == 0, qPrintable(output(login)));

        const QJsonObject shown = QJsonDocument::fromJson(run({"config", "show", "--json"}).toUtf8()).object();
        QCOMPARE(shown.value("targetFolder").toString(), QStringLiteral("MyTrips"));
        QCOMPARE(shown.value("minVideoSizeMB").toInteger(), 50);
        QCOMPARE(shown.value("isAuthenticated").toBool(), true);
        // The file on disk holds both settings next to tokenExpiry: the login's write kept what
        // the config commands wrote in the meantime.
        const QJsonObject file = jsonFile("auth.json");
        QCOMPARE(file.value("targetFolder").toString(), QStringLiteral("MyTrips"));
        QCOMPARE(file.value("minVideoSizeMB").toInteger(), 50);
        QVERIFY(file.contains("tokenExpiry"));
        QCOMPARE(file.value("clientId").toString(), DriveEmulator::defaultClientId());
    }

    // A sync refreshes its expired token; the answer is slow, and meanwhile another process signs out.
    void signOutWhileAnotherProcessRefreshes() {
        QJsonObject auth = jsonFile("auth.json");
        // Writing tokenExpiry straight into auth.json makes the stored token count as expired, so
        // the sync must refresh it first.
        auth.insert("tokenExpiry", "1");
        QFile file(appFile("auth.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(auth).toJson());
        file.close();

        // The delay keeps the refresh unanswered while the logout runs.
        m_emulator->setLatencyMs(4000);
        QProcess* sync = start({"sync"});
        QString said;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Gathers standard error until the sync reports an upload or exits.
                said += QString::fromUtf8(sync->readAllStandardError());
                return said.contains("Uploading") || sync->state() == QProcess::NotRunning;
            },
            60000));
        // The sync must still be running when the logout starts, or the two never overlap.
        QVERIFY2(sync->state() == QProcess::Running, qPrintable(said));
        run({"logout"});
        QVERIFY(sync->waitForFinished(60000));
        // The sync must fail: it may not go on with a token after the sign-out.
        QVERIFY2(sync->exitCode() != 0, "a sync went on after the sign-out");
        m_emulator->setLatencyMs(0);

        bool refreshed = false;
        // A request to /token proves that the refresh went out before the sign-out.
        for (const auto& request : m_emulator->requests())
            refreshed = refreshed || request.path.endsWith(QStringLiteral("/token"));
        QVERIFY2(refreshed, "the refresh never reached the token endpoint: the race was not run");
        // The keyring holds no tokens, auth.json no expiry, and Drive no files: the refresh did
        // not bring the sign-in back.
        QCOMPARE(storedSecret("access_token"), std::nullopt);
        QCOMPARE(storedSecret("refresh_token"), std::nullopt);
        QVERIFY(!jsonFile("auth.json").contains("tokenExpiry"));
        const QJsonObject shown = QJsonDocument::fromJson(run({"config", "show", "--json"}).toUtf8()).object();
        QCOMPARE(shown.value("isAuthenticated").toBool(), false);
        QCOMPARE(m_emulator->files().size(), 0);
    }

    // A panel runs in this process while the CLI syncs a file of its card: the row turns Synced without a rescan.
    void cliUploadShowsSyncedInARunningPanel() {
        // The panel in this process must scan the same volume folder as the CLI; the guard unsets
        // it on every way out of the test.
        qputenv("TIDEMARK_VOLUME_ROOTS", QFile::encodeName(m_volumes.path()));
        const auto unset = qScopeGuard([] { qunsetenv("TIDEMARK_VOLUME_ROOTS"); });
        // The panel uses the shared AuthManager, backed here by the keyring the CLI writes to; the
        // guard clears it at the end.
        AuthManager::setSharedForTesting(std::make_unique<AuthManager>(std::make_shared<QtKeychainSecretStore>()));
        const auto forget = qScopeGuard([] { AuthManager::setSharedForTesting(nullptr); });
        LocalizationManager loc(m_environment->root() + QStringLiteral("/language.ini"),
                                [] { return QStringList{QStringLiteral("en-US")}; });
        PanelModel::Services services;
        services.loc = &loc;
        PanelModel panel(std::move(services));
        // The first scan lists the card before the CLI uploads anything.
        awaitTask(panel.scanAllConnectedVolumes());
        // Index 3 is the JPG, a small file that uploads quickly.
        const QString photo = m_media + m_sources[3].name;
        std::optional<ScannedMediaItem> item;
        for (const ScannedMediaItem& scanned : panel.allScannedItems())
            if (scanned.id() == photo)
                item = scanned;
        QVERIFY2(item, "the panel does not list the card");
        QVERIFY(!panel.uploadedItemIds().contains(photo));

        run({"sync", photo});
        // The panel does not rescan, so it must pick up the upload from what the CLI wrote; the
        // check allows 3 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(panel.uploadedItemIds().contains(photo), 3000);
        QCOMPARE(ChecklistRules::badgeText(panel.rowFor(*item), loc), loc.badgeSynced());
        // The synced photo is not left selected.
        QVERIFY(!panel.selectedItemIds().contains(photo));
    }

    // One uploader dies holding its file's lock while another writes the ledger; the next run takes the lock over.
    void uploaderKilledWhileAnotherWrites() {
        // A low bandwidth keeps the first clip in progress long enough to catch it.
        m_emulator->setBandwidthMbps(40);
        QProcess* killed = start({"sync", m_media + m_sources.first().name});
        // True while the emulator has an upload session for the first clip with no finished file,
        // that is, while the uploader is part way through.
        const auto holding = [&] {
            for (const DriveEmulator::Session& session : m_emulator->sessions())
                if (session.name == m_sources.first().name && session.fileId.isEmpty())
                    return true;
            return false;
        };
        QVERIFY2(QTest::qWaitFor(holding, 60000), qPrintable(output(killed)));
        // The writer syncs the other five files and writes the ledger while the first uploader
        // still holds its lock.
        QProcess* writer = start(QStringList{"sync"} + mediaPaths(1, 5));
        // Gives the writer time to start before the kill.
        QTest::qWait(500);
        QVERIFY2(killed->state() == QProcess::Running, "the uploader finished before it could be killed");
        ::kill(pid_t(killed->processId()), SIGKILL);
        QVERIFY(killed->waitForFinished(10000));
        QVERIFY(writer->waitForFinished(180000));
        QVERIFY2(writer->exitCode() == 0, qPrintable(output(writer)));
        // The killed uploader's lock is taken over by the writer when it reaches that file, or swept by the next
        // run: either way none is left after it.

        m_emulator->setBandwidthMbps(0);
        // The last run picks up the killed clip, and the check after it needs each file in Drive
        // exactly once.
        run({"sync"});
        verifyAllSyncedOnce();
        QVERIFY2(QDir(appFile("locks")).entryList(QDir::Files).isEmpty(), "the stale lock was not taken over");
    }
};

QTEST_GUILESS_MAIN(TestSharedFiles)
#include "TestSharedFiles.moc"
