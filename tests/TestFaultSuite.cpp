// Whole runs that meet faults, end, and are run again: afterwards every file in Drive is byte-identical to its
// source or still pending, Drive holds no duplicate, ledger.json and resumable_sessions.json are valid JSON, and
// every file in Drive has its ledger record.
#include "DriveEmulator.h"
#include "account/AuthError.h"
#include "account/AuthManager.h"
#include "common/TidemarkError.h"
#include "ledger/Ledger.h"
#include "media/MediaScanner.h"
#include "support/AwaitTask.h"
#include "support/EmulatorFixture.h"
#include "support/MemorySecretStore.h"
#include "support/SampleFiles.h"
#include "support/SignedInAccount.h"
#include "support/TestEnvironment.h"
#include "upload/UploadEngine.h"
#include "upload/UploadError.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

constexpr qint64 chunk = 16777216;
const QString sessionPath = QStringLiteral("/upload/drive/v3/files");
const QString mediaFolder = QStringLiteral("DCIM/100MEDIA");

bool run(const QString& program, const QStringList& arguments) {
    return QProcess::execute(program, arguments) == 0;
}

// A card with three files: a clip of two chunks and a bit, a short clip and a photo. A real tmpfs when root may
// mount one, else a plain folder (enough for faults that never touch the card itself).
class Card {
public:
    struct Source {
        QString name;
        qint64 size;
        quint32 seed;
        QString md5;
        QString fingerprint;
    };

    ~Card() { unmount(); }

    bool mountTmpfs() {
        m_root = m_base.path() + QStringLiteral("/card");
        QDir().mkpath(m_root);
        if (geteuid() != 0 || !run("mount", {"-t", "tmpfs", "-o", "size=64m", "tmpfs", m_root}))
            return false;
        m_mounted = true;
        return true;
    }

    void usePlainFolder() {
        m_root = m_base.path() + QStringLiteral("/card");
        QDir().mkpath(m_root);
    }

    // Writes the files; the same content every time, so a card that comes back holds the same bytes.
    void fill() {
        QDir().mkpath(m_root + QLatin1Char('/') + mediaFolder);
        if (m_sources.isEmpty()) {
            m_sources = {{"DJI_20260314120300_0003_D.MP4", 2 * chunk + 4096, 3, {}, {}},
                         {"DJI_20260314120200_0002_D.MP4", 300000, 2, {}, {}},
                         {"DJI_20260314120100_0001_D.JPG", 5000, 1, {}, {}}};
        }
        for (Source& source : m_sources) {
            source.md5 = SampleFiles::write(path(source.name), source.size, source.seed);
            source.fingerprint = Ledger::calculateFingerprintSync(path(source.name), source.size).value_or(QString());
        }
    }

    // Pulled while files may be open: the mount point is detached at once, open files go on with the old tree.
    bool pull(bool lazy) {
        if (!m_mounted)
            return false;
        const bool ok = run("umount", lazy ? QStringList{"-l", m_root} : QStringList{m_root});
        m_mounted = !ok;
        return ok;
    }

    bool putBack() {
        if (!run("mount", {"-t", "tmpfs", "-o", "size=64m", "tmpfs", m_root}))
            return false;
        m_mounted = true;
        fill();
        return true;
    }

    void unmount() {
        if (m_mounted)
            run("umount", {"-l", m_root});
        m_mounted = false;
    }

    QString path(const QString& name) const {
        return m_root + QLatin1Char('/') + mediaFolder + QLatin1Char('/') + name;
    }
    const QList<Source>& sources() const { return m_sources; }
    const Source& big() const { return m_sources.first(); }

    // What the panel would hand to a run: everything on the card, the big clip first.
    QList<ScannedMediaItem> scan() const {
        QList<ScannedMediaItem> items =
            MediaScanner::scanBlocking(m_root + QLatin1Char('/') + QStringLiteral("DCIM"), 0).items;
        std::sort(items.begin(), items.end(),
                  [](const ScannedMediaItem& a, const ScannedMediaItem& b) { return a.sizeBytes > b.sizeBytes; });
        return items;
    }

private:
    QTemporaryDir m_base;
    QString m_root;
    bool m_mounted = false;
    QList<Source> m_sources;
};

struct RunOutcome {
    std::optional<UploadResult> result;
    std::optional<UploadError::Kind> uploadError; // when it failed with an UploadError
    QString errorText;                            // any failure's description
    QList<double> waits;
    bool failed() const { return !result; }
};

// One emulator, one application folder, one keyring; every run builds its objects afresh, as a new process would.
struct Rig {
    TestEnvironment environment;
    EmulatorFixture google;
    DriveEmulator& emulator = google.drive();
    Card card;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    QString targetFolder = QStringLiteral("Trips");
    std::optional<double> outageWaitMinutes; // unset: the default wait

    QString appFile(const QString& name) const { return environment.applicationFolder() + QLatin1Char('/') + name; }

    // The big clip's upload session as a request target: a fault set there meets its requests only, not those of a
    // next file that starts as its last bytes go.
    QString bigSession() const {
        for (const DriveEmulator::Session& session : emulator.sessions())
            if (session.name == card.big().name) {
                const QUrl uri(session.uri);
                return uri.path() + QLatin1Char('?') + uri.query(QUrl::FullyEncoded);
            }
        return sessionPath;
    }

    // Signed in with tokens the emulator minted: the secrets move from auth.json into the keyring on first start.
    bool start() {
        if (!google.start())
            return false;
        SignedInAccount account = SignedInAccount::mintedBy(emulator);
        account.config.targetFolder = targetFolder;
        account.config.createDateSubfolder = true;
        account.config.outageWaitMinutes = outageWaitMinutes;
        return account.writeAndTakeOver(environment.applicationFolder(), secrets);
    }

    RunOutcome upload(std::function<void(const UploadProgressState&)> onSnapshot = {}) {
        RunOutcome outcome;
        emulator.clearRequests(); // what is inspected afterwards is this run's
        AuthManager auth(secrets);
        Ledger ledger;
        TransferClock clock = TransferClock::system();
        clock.jitter = {};
        clock.sleep = [&outcome](double seconds, WakeSignal*) -> QCoro::Task<void> {
            outcome.waits.append(seconds);
            co_return;
        };
        UploadEngine engine(&ledger, UploadAccount::fromAuthManager(auth), clock);
        try {
            outcome.result = awaitTask(engine.uploadItems(card.scan(), std::move(onSnapshot)));
        } catch (const UploadError& error) {
            outcome.uploadError = error.kind();
            outcome.errorText = error.localizedDescription();
        } catch (const TidemarkError& error) {
            outcome.errorText = error.localizedDescription();
        }
        return outcome;
    }

    QList<DriveEmulator::RecordedRequest> requests(const QString& method, const QString& path) const {
        QList<DriveEmulator::RecordedRequest> found;
        for (const auto& request : emulator.requests())
            if (request.method == method && request.path == path)
                found.append(request);
        return found;
    }

    // Content ranges of the data chunks sent for a file of this size (status queries left out).
    QStringList chunkRanges(qint64 size) const {
        QStringList ranges;
        for (const auto& request : requests("PUT", sessionPath)) {
            const QString range = QString::fromLatin1(request.header("Content-Range"));
            if (range.endsWith(QStringLiteral("/%1").arg(size)) && !range.startsWith(QStringLiteral("bytes */")))
                ranges.append(range);
        }
        return ranges;
    }

    std::optional<QJsonObject> jsonFile(const QString& name) const {
        QFile file(appFile(name));
        if (!file.open(QIODevice::ReadOnly))
            return QJsonObject(); // absent counts as empty
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        return document.object();
    }

    QStringList setAside(const QString& name) const {
        return QDir(environment.applicationFolder()).entryList({name + QStringLiteral(".unreadable-*")}, QDir::Files);
    }
};

// The state every fault must leave. pendingAllowed: a file may still be missing from Drive (a later run sends it).
void verifySurvived(const Rig& rig, bool pendingAllowed) {
    QHash<QString, int> copies;
    QHash<QString, DriveEmulator::File> cloud;
    for (const DriveEmulator::File& file : rig.emulator.files()) {
        if (file.isFolder() || file.trashed)
            continue;
        copies[file.name] += 1;
        cloud.insert(file.name, file);
    }
    const std::optional<QJsonObject> ledger = rig.jsonFile("ledger.json");
    const std::optional<QJsonObject> sessions = rig.jsonFile("resumable_sessions.json");
    QVERIFY2(ledger, "ledger.json is not a JSON object");
    QVERIFY2(sessions, "resumable_sessions.json is not a JSON object");
    for (const Card::Source& source : rig.card.sources()) {
        QVERIFY2(copies.value(source.name) <= 1, qPrintable(source.name + " is in Drive more than once"));
        if (!cloud.contains(source.name)) {
            QVERIFY2(pendingAllowed, qPrintable(source.name + " never reached Drive"));
            continue;
        }
        const DriveEmulator::File& file = cloud[source.name];
        QCOMPARE(file.size, source.size);
        QCOMPARE(file.md5, source.md5);
        const QJsonObject record = ledger->value(source.fingerprint).toObject();
        QVERIFY2(!record.isEmpty(), qPrintable(source.name + " is in Drive without a ledger record"));
        const QString recordedId = record.value(QStringLiteral("cloudFileId")).toString();
        QVERIFY2(recordedId == file.id || recordedId == QStringLiteral("cloud_reconciled"), qPrintable(recordedId));
    }
    if (!pendingAllowed)
        QVERIFY2(sessions->isEmpty(), "a finished file left its session behind");
}

enum class Fault {
    droppedChunks,
    droppedSessionRequest,
    serverErrorStorm,
    stormSpanningRuns,
    outageOfMinutes,
    tooManyRequests,
    partialChunks,
    lostSession,
    expiredToken,
};

enum class Corrupt { ledger, sessions, auth };

} // namespace

class TestFaultSuite : public QObject {
    Q_OBJECT

private slots:
    // Network and server faults met mid-run. The fault is set up once the first chunk of the big clip is in; runs
    // are repeated until one ends cleanly.
    void networkFaults_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("failedRuns");          // runs that end with an error before a clean one
        QTest::addColumn<QStringList>("finalRanges"); // the big clip's requests sent by the clean run
        // The first request of a run has a fixed size; the rest of this small clip then goes in one.
        const QString c1 = QStringLiteral("bytes 0-16777215/33558528");
        const QString rest = QStringLiteral("bytes 16777216-33558527/33558528");
        const QString c2 = QStringLiteral("bytes 16777216-33554431/33558528");
        const QString c3 = QStringLiteral("bytes 33554432-33558527/33558528");
        QTest::newRow("connection dropped mid-request, then on the status query: the request is sent again")
            << Fault::droppedChunks << 0 << QStringList{c1, rest, rest};
        QTest::newRow("session request dropped: retried, the run goes on")
            << Fault::droppedSessionRequest << 0 << QStringList{c1, rest};
        QTest::newRow("storm of 503s outlasting the retries: the next run resumes after the first request")
            << Fault::serverErrorStorm << 1 << QStringList{c2, c3};
        QTest::newRow("storm of 500s reaching into the next run: the status query retried, the session resumed")
            << Fault::stormSpanningRuns << 1 << QStringList{c2, c3};
        QTest::newRow("503 for over two minutes: waited out, the run completes")
            << Fault::outageOfMinutes << 0 << QStringList{c1, rest, rest, rest, rest, rest, rest, rest, rest};
        QTest::newRow("429 with Retry-After: waits as long as asked, no run lost")
            << Fault::tooManyRequests << 0 << QStringList{c1, rest, rest, rest};
        QTest::newRow("partial request kept: the rest is sent again")
            << Fault::partialChunks << 0 << QStringList{c1, rest, QStringLiteral("bytes 17563648-33558527/33558528")};
        QTest::newRow("session lost mid-file: that run fails, the next starts the file afresh")
            << Fault::lostSession << 1 << QStringList{c1, rest};
        QTest::newRow("access token revoked mid-run: renewed, the run goes on")
            << Fault::expiredToken << 0 << QStringList{c1, rest};
    }

    void networkFaults() {
        QFETCH(Fault, fault);
        QFETCH(int, failedRuns);
        QFETCH(QStringList, finalRanges);
        Rig rig;
        // Without a wait for outages the storms end the run: what the next run does then is the case.
        if (fault == Fault::serverErrorStorm || fault == Fault::stormSpanningRuns)
            rig.outageWaitMinutes = 0;
        QVERIFY2(rig.start(), "the Drive emulator did not start");
        rig.card.usePlainFolder();
        rig.card.fill();

        bool armed = false;
        const auto arm = [&](const UploadProgressState&) {
            if (std::exchange(armed, true))
                return;
            switch (fault) {
            case Fault::droppedChunks:
                rig.emulator.dropConnectionDuringNextBody("PUT", sessionPath, 1000000, 2);
                break;
            case Fault::droppedSessionRequest:
                rig.emulator.dropConnectionDuringNextBody("POST", sessionPath, 0);
                break;
            case Fault::serverErrorStorm:
                rig.emulator.failNext(5, "PUT", rig.bigSession(), 503, "busy");
                break;
            case Fault::stormSpanningRuns:
                rig.emulator.failNext(6, "PUT", rig.bigSession(), 500, "oops");
                break;
            case Fault::outageOfMinutes:
                rig.emulator.failNext(7, "PUT", rig.bigSession(), 503, "busy");
                break;
            case Fault::tooManyRequests:
                rig.emulator.failNext(2, "PUT", rig.bigSession(), 429, "slow down", {{"Retry-After", "45"}});
                break;
            case Fault::partialChunks:
                rig.emulator.keepOnlyBytesOfNextChunk(3 * 262144);
                break;
            case Fault::lostSession:
                rig.emulator.forgetAllSessions();
                break;
            case Fault::expiredToken:
                rig.emulator.expireAllTokens();
                break;
            }
        };

        QList<RunOutcome> outcomes;
        for (int attempt = 0; attempt < 3; ++attempt) {
            outcomes.append(rig.upload(arm));
            verifySurvived(rig, outcomes.last().failed());
            if (QTest::currentTestFailed() || !outcomes.last().failed())
                break;
        }
        QCOMPARE(outcomes.size(), failedRuns + 1);
        QVERIFY2(!outcomes.last().failed(), qPrintable(outcomes.last().errorText));
        QCOMPARE(outcomes.last().result->uploadedCount + outcomes.last().result->skippedCount, 3);
        QCOMPARE(rig.chunkRanges(rig.card.big().size), finalRanges);

        switch (fault) {
        case Fault::serverErrorStorm:
            QCOMPARE(outcomes.first().uploadError, std::optional(UploadError::Kind::chunkUploadFailed));
            QCOMPARE(outcomes.first().waits, (QList<double>{2, 4, 8, 16}));
            break;
        case Fault::droppedChunks:
            QCOMPARE(outcomes.first().waits, (QList<double>{2}));
            break;
        case Fault::outageOfMinutes:
            // The quick tries, then waits doubling up to their cap: 190 s in all.
            QCOMPARE(outcomes.first().waits, (QList<double>{2, 4, 8, 16, 32, 64, 64}));
            break;
        case Fault::tooManyRequests:
            QCOMPARE(outcomes.first().waits, (QList<double>{45, 45}));
            break;
        case Fault::lostSession:
            QCOMPARE(outcomes.first().uploadError, std::optional(UploadError::Kind::chunkUploadFailed));
            break;
        case Fault::expiredToken: {
            int refreshes = 0;
            for (const auto& request : rig.requests("POST", "/token"))
                refreshes += request.status == 200 ? 1 : 0;
            QCOMPARE(refreshes, 1);
            break;
        }
        default:
            break;
        }
    }

    // The card leaves in the middle of the big clip. The clip and every file after it fail (the run goes through
    // them without asking Drive), the clip's session stays, and once the card is back the next run goes on from what
    // Drive holds.
    void cardPulled_data() {
        QTest::addColumn<bool>("midChunks"); // else while the file's session is being created
        QTest::newRow("pulled mid-request") << true;
        QTest::newRow("pulled while its session is created") << false;
    }

    void cardPulled() {
        QFETCH(bool, midChunks);
        Rig rig;
        QVERIFY2(rig.start(), "the Drive emulator did not start");
        if (!rig.card.mountTmpfs())
            QSKIP("mounting a card needs root");
        rig.card.fill();

        bool pulled = false;
        QTimer watcher;
        if (!midChunks) {
            // The answer to the session request is held back long enough for the card to go first.
            rig.emulator.setLatencyMs(300);
            watcher.setInterval(5);
            QObject::connect(&watcher, &QTimer::timeout, [&] {
                if (!pulled && !rig.emulator.sessions().isEmpty())
                    pulled = rig.card.pull(false);
            });
            watcher.start();
        }
        const RunOutcome first = rig.upload([&](const UploadProgressState&) {
            if (midChunks && !pulled)
                pulled = rig.card.pull(true);
        });
        watcher.stop();
        rig.emulator.setLatencyMs(0);
        QVERIFY(pulled);
        QVERIFY2(!first.failed(), qPrintable(first.errorText));
        QCOMPARE(first.result->uploadedCount, 0);
        QCOMPARE(first.result->failedItems.size(), rig.card.sources().size());
        QCOMPARE(first.result->failedItems.first().filename, rig.card.big().name);
        verifySurvived(rig, true);
        QVERIFY(rig.jsonFile("resumable_sessions.json")->contains(rig.card.path(rig.card.big().name)));

        QVERIFY(rig.card.putBack());
        const RunOutcome second = rig.upload();
        QVERIFY2(!second.failed(), qPrintable(second.errorText));
        QCOMPARE(second.result->uploadedCount, 3);
        verifySurvived(rig, false);
        // The clip's session was taken up again, not replaced: the two new sessions are the other files'.
        QCOMPARE(rig.requests("POST", sessionPath).size(), 2);
        // It went on from what Drive kept of the broken request (whole granules), a run's first request carrying one
        // chunk's worth.
        const qint64 size = rig.card.big().size;
        const QRegularExpressionMatch resumed =
            QRegularExpression(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+)$")).match(rig.chunkRanges(size).value(0));
        QVERIFY(resumed.hasMatch());
        const qint64 held = resumed.captured(1).toLongLong();
        QCOMPARE(held % 262144, 0);
        if (!midChunks)
            QCOMPARE(held, 0);
        QCOMPARE(resumed.captured(2).toLongLong(), std::min(held + chunk, size) - 1);
    }

    // Files of the application folder that cannot be read at start: set aside with their bytes, never a crash,
    // and Drive still ends up with one copy of everything, each with its record.
    void unreadableFilesAtStart_data() {
        QTest::addColumn<Corrupt>("corrupt");
        QTest::addColumn<QByteArray>("bytes");
        static const char garbageBytes[] = "\x89PNG\r\n\x1a\n\0\xff garbage";
        const QByteArray garbage(garbageBytes, sizeof(garbageBytes) - 1);
        QTest::newRow("ledger.json truncated: uploaded files are found in Drive and recorded again")
            << Corrupt::ledger << QByteArray("{\"ab12\": {\"filename\": \"DJI_");
        QTest::newRow("ledger.json garbage") << Corrupt::ledger << garbage;
        QTest::newRow("resumable_sessions.json truncated: the clip starts a new session, still one copy")
            << Corrupt::sessions << QByteArray("{\"/media/x/DCIM/1.MP4\":{\"fileSize\":12");
        QTest::newRow("resumable_sessions.json garbage") << Corrupt::sessions << garbage;
        QTest::newRow("auth.json truncated: signed out with a clear error, no request to Drive")
            << Corrupt::auth << QByteArray("{\"clientId\":\"abc");
        QTest::newRow("auth.json garbage") << Corrupt::auth << garbage;
    }

    void unreadableFilesAtStart() {
        QFETCH(Corrupt, corrupt);
        QFETCH(QByteArray, bytes);
        Rig rig;
        rig.outageWaitMinutes = 0; // the storm below ends the earlier run instead of being waited out
        QVERIFY2(rig.start(), "the Drive emulator did not start");
        rig.card.usePlainFolder();
        rig.card.fill();

        // An earlier run that got the big clip halfway: a 503 storm after its first chunk.
        bool armed = false;
        const RunOutcome earlier = rig.upload([&](const UploadProgressState&) {
            if (!std::exchange(armed, true))
                rig.emulator.failNext(5, "PUT", rig.bigSession(), 503, "busy");
        });
        QVERIFY(earlier.failed());
        if (corrupt == Corrupt::ledger) {
            // ... and one that finished everything, so the ledger has something to lose.
            QVERIFY(!rig.upload().failed());
        }
        const QString name = corrupt == Corrupt::ledger     ? QStringLiteral("ledger.json")
                             : corrupt == Corrupt::sessions ? QStringLiteral("resumable_sessions.json")
                                                            : QStringLiteral("auth.json");
        {
            QFile file(rig.appFile(name));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        const RunOutcome outcome = rig.upload();
        const QStringList setAside = rig.setAside(name);
        QCOMPARE(setAside.size(), 1);
        QFile kept(rig.appFile(setAside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);

        if (corrupt == Corrupt::auth) {
            QVERIFY(outcome.failed());
            QCOMPARE(outcome.errorText, AuthError(AuthError::Kind::notAuthenticated).localizedDescription());
            QVERIFY(rig.emulator.requests().isEmpty());
            verifySurvived(rig, true);
            return;
        }
        QVERIFY2(!outcome.failed(), qPrintable(outcome.errorText));
        verifySurvived(rig, false);
        if (corrupt == Corrupt::ledger)
            QCOMPARE(*outcome.result, (UploadResult{0, 3, 0, 0, {}, {}}));
        else
            QCOMPARE(rig.chunkRanges(rig.card.big().size).value(0), QStringLiteral("bytes 0-16777215/33558528"));
    }

    // The application folder on a file system with no space left: the uploads still finish and nothing crashes;
    // the next run, with space again, finds the files in Drive and records them.
    void fullApplicationFolder() {
        Rig rig;
        QVERIFY2(rig.start(), "the Drive emulator did not start");
        rig.card.usePlainFolder();
        rig.card.fill();
        const QString folder = rig.environment.applicationFolder();
        QFile auth(rig.appFile("auth.json"));
        QVERIFY(auth.open(QIODevice::ReadOnly));
        const QByteArray authBytes = auth.readAll();
        auth.close();
        if (geteuid() != 0 || !run("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", folder}))
            QSKIP("mounting a small file system needs root");
        const auto unmount = qScopeGuard([&] { run("umount", {"-l", folder}); });
        QVERIFY(auth.open(QIODevice::WriteOnly));
        auth.write(authBytes);
        auth.close();
        const QString earlier(64, 'e');
        {
            Ledger ledger;
            ledger.recordUpload(earlier, "DJI_0000.MP4", 1000, "earlier-id", "Trips/DJI_0000.MP4");
            awaitTask(ledger.flush());
        }
        {
            QFile filler(folder + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        }

        const RunOutcome full = rig.upload();
        QVERIFY2(!full.failed(), qPrintable(full.errorText));
        QCOMPARE(full.result->uploadedCount, 3);
        // A write that found no space left the files as they were.
        QCOMPARE(rig.jsonFile("ledger.json")->keys(), QStringList{earlier});
        QVERIFY(rig.jsonFile("resumable_sessions.json"));
        QVERIFY(rig.setAside("ledger.json").isEmpty());
        QVERIFY(rig.setAside("resumable_sessions.json").isEmpty());

        QVERIFY(QFile::remove(folder + QStringLiteral("/filler")));
        const RunOutcome next = rig.upload();
        QVERIFY2(!next.failed(), qPrintable(next.errorText));
        QCOMPARE(*next.result, (UploadResult{0, 3, 0, 0, {}, {}}));
        verifySurvived(rig, false);
        QCOMPARE(rig.jsonFile("ledger.json")->size(), 4);
    }
};

QTEST_GUILESS_MAIN(TestFaultSuite)
#include "TestFaultSuite.moc"
