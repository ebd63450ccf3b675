// tidemark-cli sync killed with SIGKILL at points of a multi-chunk upload and of its completion, then run again while
// Drive's file queries fail: Drive ends with exactly one byte-identical copy of every file, each with its ledger
// record, and both JSON files stay readable. The completion points are hit exactly by the kill points of a test
// build (TIDEMARK_KILL_AT); elsewhere those rows are skipped.
// Runs as TIDEMARK_KEYRING_SESSION inside a private D-Bus session with an unlocked gnome-keyring, because the CLI
// keeps its tokens in the keyring; the card is a real tmpfs, so it needs root.
#include "DriveEmulator.h"
#include "account/AuthManager.h"
#include "ledger/Ledger.h"
#include "platform/QtKeychainSecretStore.h"
#include "support/AwaitTask.h"
#include "support/EmulatorFixture.h"
#include "support/SampleFiles.h"
#include "support/SignedInAccount.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

constexpr qint64 chunk = 16777216;
constexpr qint64 bigSize = 2 * chunk + 8 * 1024 * 1024; // three chunks, the last one long enough to be caught in
const QString sessionPath = QStringLiteral("/upload/drive/v3/files");
const QString bigName = QStringLiteral("DJI_20260314120300_0003_D.MP4");

struct Source {
    QString name;
    qint64 size;
    QString md5;
    QString fingerprint;
};

enum class KillPoint {
    afterSessionCreated,
    midChunk,
    rightAfterChunk,
    duringFinalChunk,
    afterCompletion,
    // The process kills itself at the named point of the completion path.
    driveCompleted,
    sessionMarked,
    ledgerWritten
};

const char* killSwitchName(KillPoint point) {
    switch (point) {
    case KillPoint::driveCompleted:
        return "drive-completed";
    case KillPoint::sessionMarked:
        return "session-marked";
    case KillPoint::ledgerWritten:
        return "ledger-written";
    default:
        return nullptr;
    }
}

QString cliPath() {
    return QStringLiteral(TIDEMARK_BIN_DIR "/tidemark-cli");
}

} // namespace

class TestSyncKilled : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<EmulatorFixture> m_google;
    DriveEmulator* m_emulator = nullptr;
    QTemporaryDir m_volumes;
    QString m_card;
    bool m_mounted = false;
    QList<Source> m_sources;

    QString appFile(const QString& name) const { return m_environment->applicationFolder() + QLatin1Char('/') + name; }

    std::optional<QJsonObject> jsonFile(const QString& name) const {
        QFile file(appFile(name));
        if (!file.open(QIODevice::ReadOnly))
            return QJsonObject();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        return document.object();
    }

    std::optional<DriveEmulator::Session> bigSession() const {
        for (const DriveEmulator::Session& session : m_emulator->sessions())
            if (session.name == bigName)
                return session;
        return std::nullopt;
    }

    QProcess* startSync(const char* killAt = nullptr) {
        auto* process = new QProcess(this);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TIDEMARK_GOOGLE_BASE_URL"), m_emulator->baseUrl().toString());
        environment.insert(QStringLiteral("TIDEMARK_VOLUME_ROOTS"), m_volumes.path());
        if (killAt)
            environment.insert(QStringLiteral("TIDEMARK_KILL_AT"), QString::fromLatin1(killAt));
        process->setProcessEnvironment(environment);
        process->start(cliPath(), {QStringLiteral("sync")});
        return process;
    }

    // Drive holds at most one copy of each file, each byte-identical with a ledger record; the JSON files parse.
    void verifySurvived(bool pendingAllowed) {
        const std::optional<QJsonObject> ledger = jsonFile("ledger.json");
        const std::optional<QJsonObject> sessions = jsonFile("resumable_sessions.json");
        QVERIFY2(ledger, "ledger.json is not a JSON object");
        QVERIFY2(sessions, "resumable_sessions.json is not a JSON object");
        for (const Source& source : m_sources) {
            QList<DriveEmulator::File> copies;
            for (const DriveEmulator::File& file : m_emulator->files())
                if (file.name == source.name && !file.isFolder())
                    copies.append(file);
            QVERIFY2(copies.size() <= 1, qPrintable(source.name + " is in Drive more than once"));
            if (copies.isEmpty()) {
                QVERIFY2(pendingAllowed, qPrintable(source.name + " never reached Drive"));
                continue;
            }
            QCOMPARE(copies.first().size, source.size);
            QCOMPARE(copies.first().md5, source.md5);
            if (!pendingAllowed) {
                // A record written before the kill may be missing until the next run reconciles it.
                const QString recorded = ledger->value(source.fingerprint).toObject().value("cloudFileId").toString();
                QVERIFY2(recorded == copies.first().id || recorded == QStringLiteral("cloud_reconciled"),
                         qPrintable(source.name + " has no ledger record: " + recorded));
            }
        }
        // A session may outlive a kill that came after Drive finished the file; it then names a finished copy.
        for (const QString& path : sessions->keys()) {
            const QString name = QFileInfo(path).fileName();
            QVERIFY2(pendingAllowed || std::any_of(m_emulator->files().cbegin(), m_emulator->files().cend(),
                                                   [&](const DriveEmulator::File& file) { return file.name == name; }),
                     qPrintable(name + " still has a session and no copy in Drive"));
        }
    }

    QStringList bigChunkRanges() const {
        QStringList ranges;
        for (const auto& request : m_emulator->requests()) {
            const QString range = QString::fromLatin1(request.header("Content-Range"));
            if (request.method == "PUT" && request.path == sessionPath &&
                range.endsWith(QStringLiteral("/%1").arg(bigSize)) && !range.startsWith(QStringLiteral("bytes */")))
                ranges.append(range);
        }
        return ranges;
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("TIDEMARK_KEYRING_SESSION"))
            QSKIP("needs the private keyring session of support/run-with-keyring.sh");
        if (!QFile::exists(cliPath()))
            QSKIP("tidemark-cli is not built");
        QProcess help;
        help.start(cliPath(), {QStringLiteral("sync"), QStringLiteral("--help")});
        if (!help.waitForFinished(30000) || help.exitCode() != 0)
            QSKIP("this tidemark-cli has no sync command");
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
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=96m", "tmpfs", m_card}) != 0)
            QSKIP("this root may not mount file systems");
        m_mounted = true;
        const QString media = m_card + QStringLiteral("/DCIM/100MEDIA/");
        QVERIFY(QDir().mkpath(media));
        m_sources = {{bigName, bigSize, {}, {}},
                     {"DJI_20260314120200_0002_D.MP4", 12000000, {}, {}},
                     {"DJI_20260314120100_0001_D.JPG", 5000, {}, {}}};
        quint32 seed = 1;
        for (Source& source : m_sources) {
            source.md5 = SampleFiles::write(media + source.name, source.size, seed++);
            source.fingerprint = Ledger::calculateFingerprintSync(media + source.name, source.size).value_or("");
        }

        // Signed in: the secrets go into the keyring now, so the first sync needs no take-over of its own.
        SignedInAccount account = SignedInAccount::mintedBy(*m_emulator);
        // The folder by its id and no date folders: finding the folder needs no query, so the second run's failing
        // queries hit only the lookups that could find a file already in Drive.
        account.config.targetFolder = m_emulator->createFolder(QStringLiteral("Trips"));
        account.config.createDateSubfolder = false;
        QVERIFY(
            account.writeAndTakeOver(m_environment->applicationFolder(), std::make_shared<QtKeychainSecretStore>()));
    }

    void cleanup() {
        if (m_mounted)
            QProcess::execute("umount", {"-l", m_card});
        m_mounted = false;
        m_emulator = nullptr;
        m_google.reset();
        m_environment.reset();
    }

    void killedThenRunAgain_data() {
        QTest::addColumn<KillPoint>("point");
        QTest::addColumn<bool>("sentAgain"); // the big clip gets bytes in the second sync
        QTest::newRow("after session creation: the stored session is taken up again")
            << KillPoint::afterSessionCreated << true;
        QTest::newRow("mid-request: resumes at what Drive kept") << KillPoint::midChunk << true;
        QTest::newRow("right after a request: nothing Drive holds is sent again") << KillPoint::rightAfterChunk << true;
        QTest::newRow("late in the last request: only what Drive lacks is sent again")
            << KillPoint::duringFinalChunk << true;
        QTest::newRow("after completion, before the ledger write: no second copy, the record is made")
            << KillPoint::afterCompletion << false;
        QTest::newRow("Drive completed the file, nothing written yet: the session tells")
            << KillPoint::driveCompleted << false;
        QTest::newRow("session marked completed, no ledger record: made from the mark")
            << KillPoint::sessionMarked << false;
        QTest::newRow("ledger written, session not yet dropped") << KillPoint::ledgerWritten << false;
    }

    void killedThenRunAgain() {
        QFETCH(KillPoint, point);
        QFETCH(bool, sentAgain);

        const char* killSwitch = killSwitchName(point);
        // About 1.7 s per 16 MiB: wide enough windows to kill inside, even on a busy machine.
        m_emulator->setBandwidthMbps(killSwitch ? 0 : 80);
        QProcess* first = startSync(killSwitch);
        const auto reap = qScopeGuard([first] {
            if (first->state() != QProcess::NotRunning) {
                first->kill();
                first->waitForFinished(10000);
            }
        });
        QVERIFY2(first->waitForStarted(10000), qPrintable(first->errorString()));

        const auto stored = [this] { return bigSession() ? bigSession()->storedBytes : qint64(-1); };
        bool reached = false;
        switch (point) {
        case KillPoint::afterSessionCreated:
            // Created and remembered by the CLI, first chunk still on its way.
            reached = QTest::qWaitFor(
                [&] {
                    QFile sessions(appFile("resumable_sessions.json"));
                    return bigSession() && sessions.open(QIODevice::ReadOnly) &&
                           sessions.readAll().contains(bigName.toUtf8());
                },
                60000);
            break;
        case KillPoint::midChunk:
            reached = QTest::qWaitFor([&] { return stored() >= chunk; }, 60000);
            QTest::qWait(300);
            break;
        case KillPoint::rightAfterChunk:
            reached = QTest::qWaitFor([&] { return stored() >= chunk; }, 60000);
            break;
        case KillPoint::duringFinalChunk:
            reached = QTest::qWaitFor([&] { return stored() >= chunk; }, 60000);
            QTest::qWait(1200);
            break;
        case KillPoint::afterCompletion:
            reached = QTest::qWaitFor([&] { return bigSession() && !bigSession()->fileId.isEmpty(); }, 60000);
            break;
        default:
            // The process ends itself at the point.
            QVERIFY(first->waitForFinished(120000));
            if (first->exitStatus() == QProcess::NormalExit)
                QSKIP("this tidemark-cli has no kill points (a build without TIDEMARK_KILL_POINTS)");
            reached = true;
            break;
        }
        QVERIFY2(reached, qPrintable(QString::fromUtf8(first->readAllStandardError())));
        if (!killSwitch) {
            QVERIFY2(first->state() == QProcess::Running, "the sync ended before it could be killed");
            ::kill(pid_t(first->processId()), SIGKILL);
            QVERIFY(first->waitForFinished(10000));
        }
        QCOMPARE(first->exitStatus(), QProcess::CrashExit);
        // Drive keeps the whole granules of the request the kill broke off, once it notices the hang-up.
        QTest::qWait(300);
        const qint64 heldAtKill = stored();
        const bool recorded = jsonFile("ledger.json")->contains(m_sources.first().fingerprint);
        QVERIFY2(recorded == (point == KillPoint::ledgerWritten), "the kill came at another point");
        if (killSwitch) {
            // The point was hit: Drive has the file, and the session is kept as its trace (marked once checked).
            QVERIFY(bigSession() && !bigSession()->fileId.isEmpty());
            const QJsonObject record =
                jsonFile("resumable_sessions.json")->value(m_card + "/DCIM/100MEDIA/" + bigName).toObject();
            QVERIFY2(!record.isEmpty(), "the finished upload left no trace");
            QCOMPARE(record.contains("completedFileId"), point != KillPoint::driveCompleted);
        }
        verifySurvived(true);
        if (QTest::currentTestFailed())
            return;

        m_emulator->setBandwidthMbps(0);
        m_emulator->clearRequests();
        // Drive answers no file query in the second run: nothing that found the file there could help.
        m_emulator->failNext(1000, QStringLiteral("GET"), QStringLiteral("/drive/v3/files"), 400);
        QProcess* second = startSync();
        QVERIFY(second->waitForFinished(120000));
        QVERIFY2(second->exitStatus() == QProcess::NormalExit && second->exitCode() == 0,
                 qPrintable(QString::fromUtf8(second->readAllStandardError())));
        verifySurvived(false);
        if (point == KillPoint::ledgerWritten) {
            // Every file was recorded before the kill, so that sync had nothing to do; the next run that does drops
            // the sessions the ledger's records replace.
            SampleFiles::write(m_card + "/DCIM/100MEDIA/DJI_20260314120000_0009.JPG", 3000, 9);
            QProcess* third = startSync();
            QVERIFY(third->waitForFinished(120000));
            QCOMPARE(third->exitCode(), 0);
        }
        // No session of a finished upload is left behind.
        QCOMPARE(jsonFile("resumable_sessions.json")->keys(), QStringList());
        const QStringList ranges = bigChunkRanges();
        if (!sentAgain) {
            QVERIFY2(ranges.isEmpty(), qPrintable(ranges.join(", ")));
        } else {
            QVERIFY2(!ranges.isEmpty(), "the big clip was not sent again");
            // Nothing Drive held at the kill is sent again, and nothing it lacked is skipped.
            const qint64 from = std::max<qint64>(heldAtKill, 0);
            QCOMPARE(from % 262144, 0);
            QVERIFY2(ranges.first().startsWith(QStringLiteral("bytes %1-").arg(from)), qPrintable(ranges.first()));
        }
        // One session for the clip across both runs: the stored one was taken up, never replaced.
        int bigSessions = 0;
        for (const DriveEmulator::Session& session : m_emulator->sessions())
            bigSessions += session.name == bigName ? 1 : 0;
        QCOMPARE(bigSessions, 1);
    }
};

QTEST_GUILESS_MAIN(TestSyncKilled)
#include "TestSyncKilled.moc"
