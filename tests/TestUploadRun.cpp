#include "DriveEmulator.h"
#include "account/AuthError.h"
#include "common/NetworkError.h"
#include "common/ReferenceDate.h"
#include "drive/DriveFileLookup.h"
#include "ledger/Ledger.h"
#include "support/AwaitTask.h"
#include "support/EmulatorFixture.h"
#include "support/SampleFiles.h"
#include "support/TestEnvironment.h"
#include "upload/SleepAssertionManager.h"
#include "upload/SourceFileError.h"
#include "upload/UploadEngine.h"
#include "upload/UploadError.h"
#include "upload/UploadNotificationCenter.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

constexpr qint64 chunk = 16777216;
const QString sessionPath = QStringLiteral("/upload/drive/v3/files");

// An engine over the emulator with a ledger, real files and an account whose tokens the emulator minted.
struct Rig {
    TestEnvironment environment;
    QTemporaryDir media;
    EmulatorFixture google;
    DriveEmulator& emulator = google.drive();
    std::unique_ptr<Ledger> ledger;
    std::unique_ptr<UploadEngine> engine;
    QString token;
    int tokenRequests = 0;
    int refreshes = 0;
    bool tokenFails = false;
    int tokenFailures = 0;         // the next token requests that fail as a token service that is down
    double outageWaitMinutes = -1; // below 0: no outage wait
    QList<bool> waitingAtWaits;    // the engine's waiting state at each wait
    std::function<void()> onTokenRequest;
    QString targetFolder = QStringLiteral("Trips");
    bool dateFolders = false;
    double speedLimitMBps = 0;
    QSignalSpy lifecycle{UploadNotificationCenter::shared(), &UploadNotificationCenter::uploadLifecycleStateChanged};
    QSignalSpy completions{UploadNotificationCenter::shared(), &UploadNotificationCenter::singleFileCompleted};
    QList<UploadProgressState> snapshots;
    // Runs inside the progress callback: queue control "while a chunk is in flight".
    std::function<void(const UploadProgressState&)> onSnapshot;
    // Runs at the start of every wait between retries (which take no time here), and the waits asked for.
    std::function<void()> onWait;
    QList<double> waits;
    QList<qint64> shownTotals; // the run's total at each change of its current progress

    bool start() {
        if (!google.start())
            return false;
        token = google.token();
        ledger = std::make_unique<Ledger>(environment.applicationFolder() + "/ledger.json");
        UploadAccount account;
        account.getValidAccessToken = [this]() -> QCoro::Task<QString> {
            ++tokenRequests;
            if (onTokenRequest)
                onTokenRequest();
            if (tokenFails)
                throw NetworkError(QNetworkReply::HostNotFoundError, QStringLiteral("Host not found"));
            if (tokenFailures > 0) {
                --tokenFailures;
                throw AuthError::tokenServiceUnavailable(503);
            }
            co_return QString(token); // a copy: g++ 12 moves from any name in co_return
        };
        account.refreshAccessToken = [this]() -> QCoro::Task<QString> {
            ++refreshes;
            token = emulator.mintTokens().accessToken;
            co_return QString(token); // a copy: g++ 12 moves from any name in co_return
        };
        account.getTargetFolder = [this] { return targetFolder; };
        account.getCreateDateSubfolder = [this] { return dateFolders; };
        account.getUploadSpeedLimitMBps = [this] { return speedLimitMBps; };
        if (outageWaitMinutes >= 0)
            account.getOutageWaitMinutes = [this] { return outageWaitMinutes; };
        TransferClock clock = TransferClock::system();
        clock.jitter = {};
        clock.sleep = [this](double seconds, WakeSignal*) -> QCoro::Task<void> {
            waits.append(seconds);
            waitingAtWaits.append(engine->isWaitingForDrive() && engine->retryInSeconds() > 0);
            if (onWait)
                onWait();
            co_return;
        };
        engine = std::make_unique<UploadEngine>(ledger.get(), account, clock);
        QObject::connect(engine.get(), &UploadEngine::currentProgressChanged, engine.get(), [this] {
            if (const std::optional<UploadProgressState> shown = engine->currentProgress())
                shownTotals.append(shown->totalUploadedBytes);
        });
        return true;
    }

    // The engine goes before the emulator it talks to.
    ~Rig() { engine.reset(); }

    ScannedMediaItem file(const QString& name, qint64 size, const QDate& day = QDate(2026, 3, 14)) {
        SampleFiles::write(media.filePath(name), size, quint32(qHash(name)));
        return SampleFiles::item(media.filePath(name), QDateTime(day, QTime(12, 0)));
    }

    QCoro::Task<UploadResult> run(QList<ScannedMediaItem> items) {
        return engine->uploadItems(std::move(items), [this](const UploadProgressState& state) {
            snapshots.append(state);
            if (onSnapshot)
                onSnapshot(state);
        });
    }

    QStringList states() const {
        QStringList states;
        for (const auto& arguments : lifecycle)
            states.append(arguments.at(0).toString());
        return states;
    }

    QStringList completedNames() const {
        QStringList names;
        for (const auto& arguments : completions)
            names.append(arguments.at(1).toString());
        return names;
    }

    // Names in the order their sessions were opened or resumed, one per chunk or status query.
    QStringList sessionCreations() const {
        QStringList names;
        for (const auto& request : emulator.requests())
            if (request.method == "POST" && request.path == sessionPath)
                names.append(QString::fromLatin1(request.header("X-Upload-Content-Length")));
        return names;
    }

    std::optional<DriveEmulator::File> cloudFile(const QString& name) const {
        for (const DriveEmulator::File& file : emulator.files())
            if (file.name == name && !file.isFolder())
                return file;
        return std::nullopt;
    }

    // Bytes of chunks the emulator took in.
    qint64 chunkBytesReceived() const {
        qint64 bytes = 0;
        for (const auto& request : emulator.requests())
            if (request.method == "PUT")
                bytes += request.bodySize;
        return bytes;
    }

    QList<DriveEmulator::File> foldersNamed(const QString& name) const {
        QList<DriveEmulator::File> found;
        for (const DriveEmulator::File& folder : emulator.folders())
            if (folder.name == name)
                found.append(folder);
        return found;
    }

    QJsonObject ledgerFile() const {
        QFile file(environment.applicationFolder() + "/ledger.json");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    static QByteArray contentOf(const ScannedMediaItem& item) {
        QFile file(item.id());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QString fingerprint(const ScannedMediaItem& item) {
        return Ledger::calculateFingerprintSync(item.id(), item.sizeBytes).value_or(QString());
    }
};

// What the views show as the run's bytes never goes back, whatever was paused, set aside or jumped over.
void verifyTotalNeverGoesBack(const Rig& rig) {
    for (qsizetype i = 1; i < rig.shownTotals.size(); ++i)
        QVERIFY2(rig.shownTotals[i] >= rig.shownTotals[i - 1],
                 qPrintable(QStringLiteral("%1 after %2").arg(rig.shownTotals[i]).arg(rig.shownTotals[i - 1])));
}

void verifyUploaded(const Rig& rig, const ScannedMediaItem& item) {
    const std::optional<DriveEmulator::File> file = rig.cloudFile(item.filename);
    QVERIFY2(file, qPrintable(item.filename));
    QCOMPARE(file->size, item.sizeBytes);
    QCOMPARE(file->md5, SampleFiles::md5Of(item.id()));
}

} // namespace

class TestUploadRun : public QObject {
    Q_OBJECT

private slots:
    void emptyList() {
        Rig rig;
        QVERIFY(rig.start());
        const UploadResult result = awaitTask(rig.run({}));
        QCOMPARE(result, UploadResult{});
        QVERIFY(!rig.engine->isUploading());
        QVERIFY(rig.lifecycle.isEmpty());
        QCOMPARE(rig.tokenRequests, 0);
    }

    void ledgerSkipCloudSkipAndUpload() {
        Rig rig;
        QVERIFY(rig.start());
        const ScannedMediaItem known = rig.file("known.mp4", 4000);
        const ScannedMediaItem inCloud = rig.file("incloud.mp4", 5000);
        const ScannedMediaItem fresh = rig.file("fresh.mp4", 7000);
        rig.ledger->recordUpload(Rig::fingerprint(known), known.filename, known.sizeBytes, "earlier",
                                 "Trips/known.mp4");
        const QString folder = rig.emulator.createFolder("Trips");
        const QString copy = rig.emulator.addFile("incloud.mp4", folder, rig.contentOf(inCloud));

        // The repeated item is dropped.
        const UploadResult result = awaitTask(rig.run({known, inCloud, fresh, inCloud}));
        QCOMPARE(result, (UploadResult{1, 2, 7000, 0, {}, {}}));
        QCOMPARE(rig.completedNames(), (QStringList{"known.mp4", "incloud.mp4", "fresh.mp4"}));
        QCOMPARE(rig.engine->completedItemIds().size(), 3);
        QCOMPARE(rig.states(), (QStringList{"uploading", "completed"}));

        // The copy in the folder was read before it counted: "checking" snapshots of the second item.
        QList<UploadProgressState> measured;
        QList<double> checked;
        for (const UploadProgressState& state : std::as_const(rig.snapshots)) {
            if (state.isChecking)
                checked.append(state.currentFileProgress);
            // A tick may repeat the state the answer then confirms.
            else if (measured.isEmpty() || measured.last().currentFileIndex != state.currentFileIndex ||
                     measured.last().currentFileProgress != state.currentFileProgress)
                measured.append(state);
        }
        QCOMPARE(checked, (QList<double>{0.0, 1.0}));
        QCOMPARE(measured.size(), 3);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(measured[i].currentFileIndex, i + 1);
            QCOMPARE(measured[i].currentFileProgress, 1.0);
            QCOMPARE(measured[i].totalFiles, 3);
        }
        QCOMPARE(measured[2].currentFileIndex, 3);
        QCOMPARE(measured[2].totalUploadedBytes, qint64(16000));
        QCOMPARE(measured[2].overallProgress, 1.0);
        QCOMPARE(rig.engine->currentProgress(), std::optional<UploadProgressState>(rig.snapshots.last()));
        verifyUploaded(rig, fresh);
        QCOMPARE(rig.cloudFile("fresh.mp4")->parents, QStringList{folder});

        const QJsonObject ledger = rig.ledgerFile();
        QCOMPARE(ledger.size(), 3);
        const QJsonObject reconciled = ledger.value(Rig::fingerprint(inCloud)).toObject();
        QCOMPARE(reconciled.value("cloudFileId").toString(), copy);
        QCOMPARE(reconciled.value("cloudPath").toString(), QStringLiteral("Trips/incloud.mp4"));
        QCOMPARE(reconciled.value("md5Checksum").toString(), SampleFiles::md5Of(inCloud.id()));
        const QJsonObject uploaded = ledger.value(Rig::fingerprint(fresh)).toObject();
        QCOMPARE(uploaded.value("cloudFileId").toString(), rig.cloudFile("fresh.mp4")->id);
        QCOMPARE(uploaded.value("md5Checksum").toString(), SampleFiles::md5Of(fresh.id()));
        QCOMPARE(ReferenceDate::fromSecondsSinceReference(uploaded.value("sourceModifiedAt").toDouble()),
                 fresh.modificationDate);
        // Every upload carries its fingerprint, so a later run elsewhere finds it by content.
        QCOMPARE(rig.cloudFile("fresh.mp4")->appProperties.value("fingerprint"), Rig::fingerprint(fresh));
        QVERIFY(!rig.engine->isUploading());
        QVERIFY(!rig.engine->currentUploadingItemId());
    }

    // An item the ledger does not know is skipped only for a copy that holds its content: first by our fingerprint
    // property anywhere in Drive, then by name and size in its folder; the MD5 decides in both.
    void reconciliationByContent_data() {
        QTest::addColumn<QString>("where"); // "elsewhere": fingerprint property in another folder; "folder"
        QTest::addColumn<qint64>("sizeDelta");
        QTest::addColumn<bool>("sameContent");
        QTest::addColumn<bool>("trashed");
        QTest::addColumn<bool>("queryFails"); // the fingerprint query still fails after its retries
        QTest::addColumn<bool>("skipped");
        QTest::newRow("fingerprint elsewhere") << "elsewhere" << 0LL << true << false << false << true;
        QTest::newRow("fingerprint elsewhere, other size") << "elsewhere" << 1LL << true << false << false << false;
        QTest::newRow("fingerprint elsewhere, trashed") << "elsewhere" << 0LL << true << true << false << false;
        QTest::newRow("fingerprint elsewhere, other content") << "elsewhere" << 0LL << false << false << false << false;
        QTest::newRow("fingerprint elsewhere, query fails: uploaded, not guessed")
            << "elsewhere" << 0LL << true << false << true << false;
        QTest::newRow("same name and size in the folder") << "folder" << 0LL << true << false << false << true;
        QTest::newRow("same name and size, other content") << "folder" << 0LL << false << false << false << false;
    }
    void reconciliationByContent() {
        QFETCH(QString, where);
        QFETCH(qint64, sizeDelta);
        QFETCH(bool, sameContent);
        QFETCH(bool, trashed);
        QFETCH(bool, queryFails);
        QFETCH(bool, skipped);
        Rig rig;
        QVERIFY(rig.start());
        rig.dateFolders = !queryFails;
        if (queryFails) {
            // The item's token comes right before its fingerprint query when there is no date folder to find. The
            // folder's listing travels beside the query: both fail after their five tries.
            rig.onTokenRequest = [&rig] {
                if (rig.tokenRequests == 2)
                    rig.emulator.failNext(10, "GET", "/drive/v3/files", 503);
            };
        }
        const ScannedMediaItem item = rig.file("clip.mp4", 3 * chunk / 2);
        QByteArray content = rig.contentOf(item);
        if (!sameContent)
            content[content.size() / 2] = char(content.at(content.size() / 2) ^ 1); // outside the fingerprint
        content.append(QByteArray(sizeDelta, 'x'));
        const QString trips = rig.emulator.createFolder("Trips");
        QString copy;
        if (where == "elsewhere") {
            const QString other = rig.emulator.createFolder("Another computer", rig.emulator.createFolder("Old"));
            copy = rig.emulator.addFile("renamed.mp4", other, content);
            rig.emulator.setAppProperty(copy, "fingerprint", Rig::fingerprint(item));
        } else {
            copy = rig.emulator.addFile("clip.mp4", rig.emulator.createFolder("2026-03-14", trips), content);
        }
        if (trashed)
            awaitTask(DriveFileLookup().trashFile(copy, rig.token));

        const UploadResult result = awaitTask(rig.run({item}));
        QCOMPARE(result.skippedCount, skipped ? 1 : 0);
        QCOMPARE(result.uploadedCount, skipped ? 0 : 1);
        const QJsonObject entry = rig.ledgerFile().value(Rig::fingerprint(item)).toObject();
        QCOMPARE(entry.value("md5Checksum").toString(), SampleFiles::md5Of(item.id()));
        if (skipped) {
            QCOMPARE(entry.value("cloudFileId").toString(), copy);
            QCOMPARE(entry.value("cloudPath").toString(), where == "elsewhere"
                                                              ? QStringLiteral("Old/Another computer/renamed.mp4")
                                                              : QStringLiteral("Trips/2026-03-14/clip.mp4"));
            return;
        }
        // Uploaded beside whatever was there, which stays as it was.
        QVERIFY(entry.value("cloudFileId").toString() != copy);
        QCOMPARE(rig.emulator.file(entry.value("cloudFileId").toString())->md5, SampleFiles::md5Of(item.id()));
        QCOMPARE(rig.emulator.file(copy)->trashed, trashed);
    }

    // A copy whose content differs from the file (the file changed between two runs of one resumable session) is
    // moved to the trash and recorded nowhere; the next run uploads the file afresh.
    void failedVerificationTrashesTheCopy() {
        Rig rig;
        QVERIFY(rig.start());
        const ScannedMediaItem item = rig.file("clip.mp4", 5 * chunk / 2);
        const QString fingerprint = Rig::fingerprint(item);
        rig.onSnapshot = [&rig](const UploadProgressState& state) {
            if (state.currentFileProgress > 0.3)
                rig.engine->cancel();
        };
        QVERIFY_THROWS_EXCEPTION(UploadError, awaitTask(rig.run({item})));
        QCOMPARE(rig.emulator.sessions().size(), 1);
        const qint64 head = 4 * 1024 * 1024;
        const qint64 held = rig.emulator.sessions().value(0).storedBytes;
        QVERIFY2(held > head + 1, qPrintable(QString::number(held)));
        {
            // One byte in the middle of what Drive already holds, outside the fingerprint's head and tail.
            QFile file(item.id());
            QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(head + (held - head) / 2));
            const char byte = file.peek(1).at(0);
            file.write(QByteArray(1, char(byte ^ 0x5a)));
        }
        QCOMPARE(Rig::fingerprint(item), fingerprint); // the session is resumed

        rig.onSnapshot = {};
        try {
            awaitTask(rig.run({item}));
            QFAIL("the bad copy passed");
        } catch (const UploadError& error) {
            QCOMPARE(error.kind(), UploadError::Kind::verificationFailed);
        }
        const std::optional<DriveEmulator::File> bad = rig.cloudFile("clip.mp4");
        QVERIFY(bad && bad->trashed);
        QVERIFY(rig.ledgerFile().isEmpty());
        QVERIFY(!rig.ledger->isUploaded(fingerprint));

        QCOMPARE(awaitTask(rig.run({item})).uploadedCount, 1);
        const QString good = rig.ledgerFile().value(fingerprint).toObject().value("cloudFileId").toString();
        QVERIFY(good != bad->id);
        QCOMPARE(rig.emulator.file(good)->md5, SampleFiles::md5Of(item.id()));
        QVERIFY(!rig.emulator.file(good)->trashed);
    }

    void dateFolders_data() {
        QTest::addColumn<bool>("dateFolders");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }

    void dateFolders() {
        QFETCH(bool, dateFolders);
        Rig rig;
        QVERIFY(rig.start());
        rig.dateFolders = dateFolders;
        const QList<ScannedMediaItem> items{rig.file("a.mp4", 1000, QDate(2026, 3, 14)),
                                            rig.file("b.mp4", 2000, QDate(2026, 3, 14)),
                                            rig.file("c.mp4", 3000, QDate(2026, 3, 15))};
        QCOMPARE(awaitTask(rig.run(items)).uploadedCount, 3);

        int searches = 0;
        int listings = 0;
        int fingerprintQueries = 0;
        for (const auto& request : rig.emulator.requests()) {
            if (request.method != "GET" || request.path != "/drive/v3/files")
                continue;
            const QString q = request.queryItem("q");
            (q.contains("mimeType") ? searches : q.contains("appProperties") ? fingerprintQueries : listings) += 1;
        }
        // The target folder is searched once; each date folder once; each folder listed once; each new file looked
        // for by its fingerprint once.
        QCOMPARE(searches, dateFolders ? 3 : 1);
        QCOMPARE(listings, dateFolders ? 2 : 1);
        QCOMPARE(fingerprintQueries, 3);

        const QJsonObject ledger = rig.ledgerFile();
        for (const ScannedMediaItem& item : items) {
            verifyUploaded(rig, item);
            const QString day = item.creationDate.toString("yyyy-MM-dd");
            QCOMPARE(ledger.value(Rig::fingerprint(item)).toObject().value("cloudPath").toString(),
                     dateFolders ? "Trips/" + day + "/" + item.filename : "Trips/" + item.filename);
        }
    }

    void tokenFailure() {
        Rig rig;
        QVERIFY(rig.start());
        rig.tokenFails = true;
        QVERIFY_THROWS_EXCEPTION(NetworkError, awaitTask(rig.run({rig.file("a.mp4", 1000)})));
        QVERIFY(!rig.engine->isUploading());
        QVERIFY(!SleepAssertionManager::shared().isAssertionActive());
        QCOMPARE(rig.states(), (QStringList{"uploading", "idle"}));
        QVERIFY(rig.emulator.requests().isEmpty());
    }

    void tokenRenewedDuringRun() {
        Rig rig;
        QVERIFY(rig.start());
        const QList<ScannedMediaItem> items{rig.file("a.mp4", 1000), rig.file("b.mp4", 2000), rig.file("c.mp4", 3000)};
        // After the first file Drive stops accepting the token: the next item's request is refused once, a new
        // token is fetched and the request repeated.
        QObject::connect(UploadNotificationCenter::shared(), &UploadNotificationCenter::singleFileCompleted,
                         rig.engine.get(), [&rig](const QString&, const QString& name) {
                             if (name == "a.mp4")
                                 rig.emulator.expireAllTokens();
                         });
        QCOMPARE(awaitTask(rig.run(items)).uploadedCount, 3);
        QCOMPARE(rig.tokenRequests, 4); // once for the run, once per item
        QCOMPARE(rig.refreshes, 1);
        const QString folder = rig.cloudFile("a.mp4")->parents.value(0);
        for (const ScannedMediaItem& item : items) {
            verifyUploaded(rig, item);
            QCOMPARE(rig.cloudFile(item.filename)->parents, QStringList{folder});
        }
        QCOMPARE(rig.emulator.folders().size(), 1);
    }

    void cancelDuringRun() {
        Rig rig;
        QVERIFY(rig.start());
        const ScannedMediaItem big = rig.file("big.mp4", chunk + 1000);
        rig.onSnapshot = [&rig](const UploadProgressState&) {
            if (rig.engine->isUploading())
                rig.engine->cancel();
        };
        try {
            awaitTask(rig.run({big, rig.file("b.mp4", 1000)}));
            QFAIL("the run was not cancelled");
        } catch (const UploadError& error) {
            QCOMPARE(error.kind(), UploadError::Kind::cancelled);
        }
        QCOMPARE(rig.states(), (QStringList{"uploading", "idle", "idle"}));
        QVERIFY(!SleepAssertionManager::shared().isAssertionActive());
        QVERIFY(rig.completions.isEmpty());
        QVERIFY(!rig.engine->isUploading());
        QVERIFY(rig.engine->queuedItemIds().isEmpty());
        // Mid-request or at the first request's end, the big file went no further.
        QVERIFY(rig.engine->currentProgress()->totalUploadedBytes <= chunk);
        QVERIFY(!rig.cloudFile("big.mp4"));
    }

    // The file whose last chunk was in flight is kept and recorded, but the run ends cancelled, not with a result.
    void cancelDuringLastChunk() {
        Rig rig;
        QVERIFY(rig.start());
        const ScannedMediaItem only = rig.file("only.mp4", 3000);
        rig.onSnapshot = [&rig](const UploadProgressState&) { rig.engine->cancel(); };
        try {
            awaitTask(rig.run({only}));
            QFAIL("the run was not cancelled");
        } catch (const UploadError& error) {
            QCOMPARE(error.kind(), UploadError::Kind::cancelled);
        }
        QCOMPARE(rig.states(), (QStringList{"uploading", "idle", "idle"}));
        QCOMPARE(rig.completedNames(), QStringList{"only.mp4"});
        QVERIFY(rig.ledger->isUploaded(Rig::fingerprint(only)));
        verifyUploaded(rig, only);
    }

    // Every kind of Drive request meets each fault: a transient one is retried and the run puts each file once
    // into its folder without a second folder; one that lasts fails the run with the error, and a rerun finishes.
    void requestFaults_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fault");   // "503 once", "429 Retry-After", "dropped", "500 five times"
        QTest::addColumn<bool>("byFolderId"); // the target given by ID: the first GET is the listing
        const QList<std::tuple<const char*, const char*, const char*, bool>> requests{
            {"folder search", "GET", "/drive/v3/files", false},
            {"folder creation", "POST", "/drive/v3/files", false},
            {"listing", "GET", "/drive/v3/files", true},
            {"session start", "POST", "/upload/drive/v3/files", false},
            {"chunk", "PUT", "/upload/drive/v3/files", false},
        };
        for (const auto& [name, method, path, byId] : requests) {
            for (const char* fault : {"503 once", "429 Retry-After", "dropped", "500 five times"})
                QTest::addRow("%s, %s", name, fault) << method << path << fault << byId;
        }
        // Drive acted but its answer was lost: the retry must not make a second folder.
        QTest::addRow("folder creation, answer lost") << "POST"
                                                      << "/drive/v3/files"
                                                      << "answer lost" << false;
        QTest::addRow("session start, answer lost") << "POST" << sessionPath << "answer lost" << false;
    }
    // Drive, or the token service, failing beyond the quick tries: the run waits (and says so), the waits doubling
    // up to their cap, until its outage wait is spent; the file's session and position stay for the next run.
    void outagesAreWaitedOut_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<double>("budgetMinutes");
        QTest::addColumn<QList<double>>("waits");
        QTest::addColumn<QString>("ending"); // "done", or the UploadError kind's name
        const QList<double> quick{2, 4, 8, 16};
        QTest::newRow("503 for over two minutes") << "503 x7" << 30.0 << (quick + QList<double>{32, 64, 64}) << "done";
        QTest::newRow("token service down for a minute") << "token x3" << 30.0 << QList<double>{32, 64, 64} << "done";
        QTest::newRow("503 beyond a one-minute wait")
            << "503 x6" << 1.0 << (quick + QList<double>{30}) << "chunkUploadFailed";
        // The setting is read at each wait: one shortened while Drive is down holds for the outage under way.
        QTest::newRow("503, the wait shortened to a minute meanwhile")
            << "503 x6, 1 min from the fourth wait" << 30.0 << (quick + QList<double>{30}) << "chunkUploadFailed";
        QTest::newRow("daily upload limit") << "daily x6" << 1.0 << (quick + QList<double>{30}) << "dailyUploadLimit";
        QTest::newRow("no outage wait: the quick tries only") << "503 x5" << 0.0 << quick << "chunkUploadFailed";
    }
    void outagesAreWaitedOut() {
        QFETCH(QString, fault);
        QFETCH(double, budgetMinutes);
        QFETCH(QList<double>, waits);
        QFETCH(QString, ending);
        Rig rig;
        rig.outageWaitMinutes = budgetMinutes;
        QVERIFY(rig.start());
        const ScannedMediaItem item = rig.file("clip.mp4", chunk + 5000);
        bool armed = false;
        rig.onSnapshot = [&](const UploadProgressState& state) {
            if (state.currentFileProgress <= 0 || std::exchange(armed, true))
                return;
            const int count = fault.section(" x", 1).section(',', 0, 0).toInt();
            if (fault.startsWith("503"))
                rig.emulator.failNext(count, "PUT", sessionPath, 503, "busy");
            else if (fault.startsWith("daily"))
                rig.emulator.failNext(count, "PUT", sessionPath, 403,
                                      R"({"error":{"code":403,"errors":[{"reason":"userRateLimitExceeded"}]}})");
        };
        if (fault == "token x3")
            rig.tokenFailures = 3;
        if (fault.endsWith("from the fourth wait"))
            rig.onWait = [&rig] {
                if (rig.waits.size() == 4)
                    rig.outageWaitMinutes = 1;
            };
        std::optional<UploadError::Kind> failure;
        try {
            awaitTask(rig.run({item}));
        } catch (const UploadError& error) {
            failure = error.kind();
        }
        QCOMPARE(rig.waits, waits);
        // Every wait beyond the quick tries is shown as waiting, with the seconds left.
        for (qsizetype i = 0; i < rig.waits.size(); ++i)
            QCOMPARE(rig.waitingAtWaits.at(i), fault == "token x3" || i >= 4);
        QVERIFY(!rig.engine->isWaitingForDrive());
        if (ending == "done") {
            QVERIFY(!failure);
            verifyUploaded(rig, item);
            return;
        }
        QVERIFY(failure);
        QCOMPARE(*failure, ending == "dailyUploadLimit" ? UploadError::Kind::dailyUploadLimit
                                                        : UploadError::Kind::chunkUploadFailed);
        // The first chunk is kept: the next run goes on from it.
        QCOMPARE(rig.engine->failedItem()->filename, QStringLiteral("clip.mp4"));
        rig.emulator.clearRequests();
        QCOMPARE(awaitTask(rig.run({item})).uploadedCount, 1);
        QCOMPARE(rig.chunkBytesReceived(), 5000);
        verifyUploaded(rig, item);
    }

    // Drive is full: the run stops at once (no retry, no later file tried), what finished counts, the file in
    // progress keeps its session.
    void fullDriveStopsTheRun_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("at the session start") << "session";
        QTest::newRow("at the chunk that crosses the quota") << "chunk";
    }
    void fullDriveStopsTheRun() {
        QFETCH(QString, where);
        Rig rig;
        rig.outageWaitMinutes = 30;
        QVERIFY(rig.start());
        const ScannedMediaItem first = rig.file("first.mp4", 4000);
        const ScannedMediaItem second = rig.file("second.mp4", chunk + 4000);
        const ScannedMediaItem third = rig.file("third.mp4", 3000);
        const QByteArray full = R"({"error":{"code":403,"message":"The Drive storage quota has been exceeded.",)"
                                R"("errors":[{"reason":"storageQuotaExceeded","domain":"usageLimits"}]}})";
        bool armed = false;
        if (where == "session") {
            // Room for the first file only: Drive refuses the session of the second, also one asked for ahead of
            // its turn. The check before the run is off (sync --force), so the run meets Drive's refusal.
            rig.emulator.setStorageQuota({}, first.sizeBytes + 1000, 0);
            rig.engine->setCheckSpaceBeforeRun(false);
        }
        rig.onSnapshot = [&](const UploadProgressState& state) {
            // Drive refuses the second file's first chunk.
            if (where == "chunk" && state.currentFilename == "second.mp4" && state.currentFileProgress > 0 &&
                !std::exchange(armed, true))
                rig.emulator.failNext(1, "PUT", sessionPath, 403, full);
        };
        std::optional<UploadError::Kind> failure;
        try {
            awaitTask(rig.run({first, second, third}));
        } catch (const UploadError& error) {
            failure = error.kind();
        }
        QCOMPARE(failure, std::optional(UploadError::Kind::storageQuotaExceeded));
        QVERIFY(rig.waits.isEmpty());
        QCOMPARE(rig.engine->failedItem()->filename, QStringLiteral("second.mp4"));
        // The third file starts as the second's last bytes go: when the refusal came then, it may be in Drive, and
        // is recorded.
        const bool thirdSent = rig.cloudFile("third.mp4").has_value();
        QVERIFY(where == "chunk" || !thirdSent);
        QCOMPARE(rig.engine->runTotals().uploadedCount, thirdSent ? 2 : 1);
        QCOMPARE(rig.engine->runTotals().totalBytesUploaded, thirdSent ? 7000 : 4000);
        QCOMPARE(rig.ledgerFile().contains(Rig::fingerprint(third)), thirdSent);
        const qsizetype sessions = rig.emulator.sessions().size();
        QFile records(rig.environment.applicationFolder() + "/resumable_sessions.json");
        QVERIFY(records.open(QIODevice::ReadOnly));
        const QJsonObject left = QJsonDocument::fromJson(records.readAll()).object();
        // The second file's session stays for a later run (and the third's, when the run stopped it before its bytes).
        QCOMPARE(left.contains(second.id()), where == "chunk");
        QVERIFY(!left.contains(first.id()));
        QVERIFY(!thirdSent || !left.contains(third.id()));
        QVERIFY(sessions >= 1);
    }

    void requestFaults() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, fault);
        QFETCH(bool, byFolderId);
        Rig rig;
        rig.dateFolders = !byFolderId;
        QVERIFY(rig.start());
        if (byFolderId)
            rig.targetFolder = rig.emulator.createFolder("Trips");
        const ScannedMediaItem item = rig.file("clip.mp4", 300000);
        if (fault == "503 once")
            rig.emulator.failNext(1, method, path, 503);
        else if (fault == "429 Retry-After")
            rig.emulator.failNext(1, method, path, 429, {}, {{"Retry-After", "7"}});
        else if (fault == "dropped")
            rig.emulator.dropConnectionDuringNextBody(method, path, 0);
        else if (fault == "answer lost")
            rig.emulator.loseNextAnswer(method, path);
        else
            rig.emulator.failNext(5, method, path, 500);

        // A listing only saves work: after its retries the run goes on without it.
        const bool lasting = fault == "500 five times" && !byFolderId;
        try {
            const UploadResult result = awaitTask(rig.run({item}));
            QVERIFY2(!lasting, "a lasting failure was reported as success");
            QCOMPARE(result.uploadedCount, 1);
        } catch (const TidemarkError& error) {
            QVERIFY2(lasting, qPrintable(error.localizedDescription()));
            QVERIFY(!rig.cloudFile("clip.mp4"));
            QCOMPARE(awaitTask(rig.run({item})).uploadedCount, 1);
        }
        if (fault == "429 Retry-After")
            QCOMPARE(rig.waits.first(), 7.0);
        verifyUploaded(rig, item);
        int copies = 0;
        for (const DriveEmulator::File& file : rig.emulator.files())
            copies += file.name == "clip.mp4" ? 1 : 0;
        QCOMPARE(copies, 1);
        QString expectedPath = QStringLiteral("Trips/clip.mp4");
        if (byFolderId) {
            QCOMPARE(rig.cloudFile("clip.mp4")->parents, QStringList{rig.targetFolder});
            expectedPath = rig.targetFolder + "/clip.mp4";
        } else {
            QCOMPARE(rig.foldersNamed("Trips").size(), 1);
            QCOMPARE(rig.foldersNamed("2026-03-14").size(), 1);
            QCOMPARE(rig.cloudFile("clip.mp4")->parents, QStringList{rig.foldersNamed("2026-03-14").first().id});
            QCOMPARE(rig.foldersNamed("2026-03-14").first().parents, QStringList{rig.foldersNamed("Trips").first().id});
            expectedPath = QStringLiteral("Trips/2026-03-14/clip.mp4");
        }
        QCOMPARE(rig.ledgerFile().value(Rig::fingerprint(item)).toObject().value("cloudPath").toString(), expectedPath);
    }

    // A cancel at any stage of a run ends it cancelled; no session is opened once it was asked for.
    void cancelAtEachStage_data() {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<bool>("sessionOpened"); // before the cancel
        QTest::newRow("run's token") << "run token" << false;
        QTest::newRow("folder search retry") << "search wait" << false;
        QTest::newRow("folder creation retry") << "creation wait" << false;
        QTest::newRow("item's token") << "item token" << false;
        QTest::newRow("listing retry") << "listing wait" << false;
        QTest::newRow("session start retry") << "session wait" << false;
        QTest::newRow("chunk retry") << "chunk wait" << true;
        QTest::newRow("last chunk in flight") << "last chunk" << true;
    }
    void cancelAtEachStage() {
        QFETCH(QString, stage);
        QFETCH(bool, sessionOpened);
        Rig rig;
        QVERIFY(rig.start());
        const ScannedMediaItem a = rig.file("a.mp4", 3000);
        const ScannedMediaItem b = rig.file("b.mp4", 4000);
        if (stage == "listing wait")
            rig.targetFolder = rig.emulator.createFolder("Trips");
        const auto cancel = [&rig] { rig.engine->cancel(); };
        if (stage.endsWith("wait")) {
            rig.onWait = cancel;
            const QString method = stage == "search wait" || stage == "listing wait" ? "GET"
                                   : stage == "chunk wait"                           ? "PUT"
                                                                                     : "POST";
            const QString path = stage == "session wait" || stage == "chunk wait" ? sessionPath : "/drive/v3/files";
            rig.emulator.failNext(1, method, path, 503);
        }
        if (stage == "last chunk")
            rig.onSnapshot = [&](const UploadProgressState& state) {
                if (state.currentFilename == "b.mp4")
                    cancel();
            };
        int tokens = 0;
        if (stage.endsWith("token")) {
            // The run's token is the first asked for, the first item's the second.
            const int at = stage == "run token" ? 1 : 2;
            rig.onTokenRequest = [&tokens, at, cancel] {
                if (++tokens == at)
                    cancel();
            };
        }
        try {
            awaitTask(rig.run({a, b}));
            QFAIL("the run ended with a result");
        } catch (const UploadError& error) {
            QCOMPARE(error.kind(), UploadError::Kind::cancelled);
        }
        QCOMPARE(!rig.emulator.sessions().isEmpty(), sessionOpened);
        QVERIFY(!rig.engine->isUploading());
    }

    // A saved session whose status query keeps failing stays saved: the item fails, and the next run resumes it.
    void failedStatusQueryKeepsSession() {
        Rig rig;
        QVERIFY(rig.start());
        const qint64 size = 2 * chunk + 1000;
        const ScannedMediaItem item = rig.file("long.mp4", size);
        rig.onSnapshot = [&rig](const UploadProgressState&) { rig.engine->cancel(); };
        QVERIFY_THROWS_EXCEPTION(UploadError, awaitTask(rig.run({item})));
        rig.onSnapshot = {};
        const QString sessionFile = rig.environment.applicationFolder() + "/resumable_sessions.json";
        const auto savedSession = [&sessionFile] {
            QFile file(sessionFile);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray saved = savedSession();
        QVERIFY(saved.contains("long.mp4"));

        rig.emulator.failNext(5, "PUT", sessionPath, 500);
        QVERIFY_THROWS_EXCEPTION(TidemarkError, awaitTask(rig.run({item})));
        QCOMPARE(savedSession(), saved);
        QVERIFY(rig.sessionCreations().size() == 1); // only the first run's

        rig.emulator.clearRequests();
        QCOMPARE(awaitTask(rig.run({item})).uploadedCount, 1);
        verifyUploaded(rig, item);
        QVERIFY(rig.sessionCreations().isEmpty());
        QVERIFY2(rig.chunkBytesReceived() < size, qPrintable(QString::number(rig.chunkBytesReceived())));
    }

    // Only bytes sent in this run count, and the sample starts again at each file and after a pause: the speed
    // matches the link's.
    void speedFollowsTheLink() {
        Rig rig;
        QVERIFY(rig.start());
        constexpr double linkBytesPerSecond = 10e6;
        rig.emulator.setBandwidthMbps(linkBytesPerSecond * 8 / 1e6);
        // A large file already in the ledger (sparse: only its size matters).
        const QString skippedPath = rig.media.filePath("skipped.mp4");
        {
            QFile skipped(skippedPath);
            QVERIFY(skipped.open(QIODevice::WriteOnly) && skipped.resize(qint64(300) * 1000 * 1000));
        }
        const ScannedMediaItem skipped = SampleFiles::item(skippedPath, QDateTime(QDate(2026, 3, 14), QTime(12, 0)));
        rig.ledger->recordUpload(Rig::fingerprint(skipped), skipped.filename, skipped.sizeBytes, "earlier",
                                 "Trips/skipped.mp4");
        const ScannedMediaItem sent = rig.file("sent.mp4", 2 * chunk + 1000);
        QList<double> speeds;
        rig.onSnapshot = [&](const UploadProgressState& state) {
            // Snapshots come while bytes flow; a speed is known once its first sample window has passed.
            if (state.currentFilename != "sent.mp4" || state.speedBytesPerSec <= 0 ||
                (!speeds.isEmpty() && speeds.last() == state.speedBytesPerSec))
                return;
            speeds.append(state.speedBytesPerSec);
            if (speeds.size() == 1) {
                rig.engine->pause();
                QTimer::singleShot(1500, rig.engine.get(), [&rig] { rig.engine->resume(); });
            }
        };
        QCOMPARE(awaitTask(rig.run({skipped, sent})).uploadedCount, 1);
        QVERIFY(speeds.size() >= 2);
        // After the skipped file, and after the pause.
        for (const double speed : speeds.mid(0, 2))
            QVERIFY2(qAbs(speed - linkBytesPerSecond) <= 0.2 * linkBytesPerSecond, qPrintable(QString::number(speed)));
    }

    // A resumed large file: what Drive holds is hashed alongside, so the first snapshot comes at once and a pause and
    // a cancel are answered while that hash still runs; the next run's verification covers the whole file.
    void resumedLargeFileAnswersAtOnce() {
        Rig rig;
        QVERIFY(rig.start());
        // Sparse: half a gigabyte costs no disk, and hashing what Drive holds takes as long as for any content.
        const qint64 size = 32 * chunk + 1000;
        const QString path = rig.media.filePath("long.mp4");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
        }
        const ScannedMediaItem item = SampleFiles::item(path, QDateTime(QDate(2026, 3, 14), QTime(12, 0)));
        rig.onSnapshot = [&rig](const UploadProgressState& state) {
            // Early enough that a loaded machine's cancel still lands before the last byte.
            if (state.currentFileProgress > 0.8)
                rig.engine->cancel();
        };
        QVERIFY_THROWS_EXCEPTION(UploadError, awaitTask(rig.run({item})));
        // Cancelled mid-request: Drive keeps what arrived, in whole 256 KiB granules.
        const qint64 held = rig.emulator.sessions().value(0).storedBytes;
        QVERIFY2(held > size * 0.75 && held < size && held % 262144 == 0, qPrintable(QString::number(held)));

        QElapsedTimer clock;
        qint64 firstSnapshotMs = -1;
        rig.onSnapshot = [&](const UploadProgressState&) {
            if (firstSnapshotMs >= 0)
                return;
            firstSnapshotMs = clock.elapsed();
            rig.engine->pause();
            QTimer::singleShot(100, rig.engine.get(), [&rig] {
                QVERIFY(rig.engine->isPaused());
                rig.engine->cancel();
            });
        };
        clock.start();
        QVERIFY_THROWS_EXCEPTION(UploadError, awaitTask(rig.run({item})));
        qInfo() << "first snapshot of the resumed file after" << firstSnapshotMs << "ms";
        QVERIFY(firstSnapshotMs >= 0);
        // Generous for a loaded machine, and still short of the time hashing the held bytes first takes.
        QVERIFY2(firstSnapshotMs < 1500, qPrintable(QString::number(firstSnapshotMs)));
        QCOMPARE(rig.states().mid(rig.states().size() - 3), (QStringList{"paused", "idle", "idle"}));

        rig.onSnapshot = {};
        // The paused run may have had the last bytes out already and recorded the file; then this run skips it.
        const UploadResult last = awaitTask(rig.run({item}));
        QVERIFY2(last.uploadedCount + last.skippedCount == 1 && last.deferredCount == 0,
                 qPrintable(QStringLiteral("uploaded %1, skipped %2, deferred %3")
                                .arg(last.uploadedCount)
                                .arg(last.skippedCount)
                                .arg(last.deferredCount)));
        verifyUploaded(rig, item);
    }

    void newRunWaitsForCancelledRun() {
        Rig rig;
        QVERIFY(rig.start());
        const ScannedMediaItem big = rig.file("big.mp4", chunk + 1000);
        const ScannedMediaItem next = rig.file("next.mp4", 2000);
        std::optional<QCoro::Task<UploadResult>> second;
        rig.onSnapshot = [&](const UploadProgressState& state) {
            if (state.currentFilename == "big.mp4" && !second) {
                rig.engine->cancel();
                second = rig.engine->uploadItems({next});
            }
        };
        QVERIFY_THROWS_EXCEPTION(UploadError, awaitTask(rig.run({big})));
        QVERIFY(second);
        QCOMPARE(awaitTask(std::move(*second)), (UploadResult{1, 0, 2000, 0, {}, {}}));
        QCOMPARE(rig.states(), (QStringList{"uploading", "idle", "idle", "uploading", "completed"}));
        verifyUploaded(rig, next);
        QVERIFY(!rig.cloudFile("big.mp4"));
    }

    // B jumps the queue while A uploads; A comes back right after B and resumes where Drive stopped.
    // The next item's Drive questions and its session go while the current item's bytes do, so that a long link
    // does not wait for them between files; nothing is asked twice.
    void nextItemIsPreparedWhileOneUploads() {
        Rig rig;
        QVERIFY(rig.start());
        rig.emulator.setBandwidthMbps(80); // A's bytes take about 1.8 s
        const ScannedMediaItem a = rig.file("a.mp4", chunk + 1000000);
        const ScannedMediaItem b = rig.file("b.mp4", 3000);
        const ScannedMediaItem c = rig.file("c.mp4", 4000);
        const UploadResult result = awaitTask(rig.run({a, b, c}));
        QCOMPARE(result.uploadedCount, 3);
        // The log is in the order the answers went out.
        QStringList seen;
        for (const auto& request : rig.emulator.requests()) {
            const QByteArray range = request.header("Content-Range");
            if (request.method == "GET" && request.queryItem("q").contains(Rig::fingerprint(b)))
                seen.append("b asked");
            else if (request.method == "POST" && request.path == sessionPath &&
                     request.header("X-Upload-Content-Length") != "4000")
                seen.append(QString::fromLatin1(request.header("X-Upload-Content-Length")) + " session");
            else if (request.method == "PUT" &&
                     range.endsWith(QByteArray::number(a.sizeBytes - 1) + "/" + QByteArray::number(a.sizeBytes)))
                seen.append("a done");
            else if (request.method == "PUT" && range.endsWith("/3000"))
                seen.append("b bytes");
        }
        // B's bytes go as A's last ones do, so Drive's answers to the two come in either order.
        QCOMPARE(seen.mid(0, 3), (QStringList{QString::number(a.sizeBytes) + " session", "b asked", "3000 session"}));
        QCOMPARE(QSet<QString>(seen.cbegin() + 3, seen.cend()), (QSet<QString>{"a done", "b bytes"}));
        QCOMPARE(rig.sessionCreations().size(), 3);
        for (const ScannedMediaItem& item : {a, b, c})
            verifyUploaded(rig, item);
    }

    // On a long link the next file goes while the one before waits for Drive's answer; the records keep the queue's
    // order, the run's total never goes back, and a file of the same content waits for the first one's record.
    void nextFileGoesWhileTheAnswerComes_data() {
        QTest::addColumn<bool>("sameContent");
        QTest::newRow("three files") << false;
        QTest::newRow("a copy of the first next") << true;
    }

    void nextFileGoesWhileTheAnswerComes() {
        QFETCH(bool, sameContent);
        Rig rig;
        QVERIFY(rig.start());
        rig.emulator.setBandwidthMbps(80); // 3 MB take about 0.3 s
        rig.emulator.setLatencyMs(400);
        const ScannedMediaItem a = rig.file("a.mp4", 3000000);
        ScannedMediaItem b = rig.file("b.mp4", 3000000);
        if (sameContent) {
            QFile::remove(b.id());
            QVERIFY(QFile::copy(a.id(), b.id()));
            b = SampleFiles::item(b.id(), a.creationDate);
        }
        const ScannedMediaItem c = rig.file("c.mp4", 2000);
        QStringList currentAtCompletion;
        QObject::connect(rig.engine.get(), &UploadEngine::itemCompleted, [&](const QString& itemId) {
            const QString current = rig.engine->currentUploadingItemId().value_or(QString());
            currentAtCompletion.append(QFileInfo(itemId).fileName() + "@" + QFileInfo(current).fileName());
        });
        qint64 total = 0;
        bool backwards = false;
        rig.onSnapshot = [&](const UploadProgressState& state) {
            backwards = backwards || state.totalUploadedBytes < total;
            total = state.totalUploadedBytes;
        };
        const UploadResult result = awaitTask(rig.run({a, b, c}));
        QCOMPARE(result.uploadedCount + result.skippedCount, 3);
        QCOMPARE(result.skippedCount, sameContent ? 1 : 0);
        QCOMPARE(rig.completedNames(), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));
        QVERIFY(!backwards);
        if (sameContent) {
            // The copy was not sent: the first one's record answered for it.
            QCOMPARE(rig.chunkBytesReceived(), a.sizeBytes + c.sizeBytes);
            QCOMPARE(currentAtCompletion.first(), QStringLiteral("a.mp4@b.mp4"));
        } else {
            // A's answer came while B went.
            QCOMPARE(currentAtCompletion, (QStringList{"a.mp4@b.mp4", "b.mp4@c.mp4", "c.mp4@c.mp4"}));
            for (const ScannedMediaItem& item : {a, b, c})
                verifyUploaded(rig, item);
        }
        QCOMPARE(rig.ledgerFile().size(), sameContent ? 2 : 3);
    }

    void jumpQueue_data() {
        QTest::addColumn<bool>("paused");
        QTest::newRow("running") << false;
        QTest::newRow("paused") << true;
    }

    void jumpQueue() {
        QFETCH(bool, paused);
        Rig rig;
        QVERIFY(rig.start());
        const ScannedMediaItem a = rig.file("a.mp4", chunk + 1000);
        const ScannedMediaItem c = rig.file("c.mp4", 3000);
        const ScannedMediaItem b = rig.file("b.mp4", 2000);
        bool jumped = false;
        rig.onSnapshot = [&](const UploadProgressState& state) {
            if (state.currentFilename != "a.mp4" || state.currentFileProgress >= 1.0 || std::exchange(jumped, true))
                return;
            QCOMPARE(rig.engine->queuedItemIds(), (QStringList{c.id(), b.id()}));
            if (paused)
                rig.engine->pause();
            rig.engine->prioritize(b.id(), true);
            QCOMPARE(rig.engine->queuedItemIds(), (QStringList{b.id(), c.id()}));
            QVERIFY(!rig.engine->isPaused());
        };
        const UploadResult result = awaitTask(rig.run({a, c, b}));
        QCOMPARE(result, (UploadResult{3, 0, a.sizeBytes + b.sizeBytes + c.sizeBytes, 0, {}, {}}));
        QCOMPARE(rig.completedNames(), (QStringList{"b.mp4", "a.mp4", "c.mp4"}));
        const QStringList expectedStates = paused ? QStringList{"uploading", "paused", "uploading", "completed"}
                                                  : QStringList{"uploading", "completed"};
        QCOMPARE(rig.states(), expectedStates);

        // A's bytes: its request stopped mid-way, then after B only what Drive lacked; what arrived past the last
        // whole 256 KiB granule is all that went twice.
        qint64 aBytes = 0;
        for (const auto& request : rig.emulator.requests())
            if (request.method == "PUT" &&
                request.header("Content-Range").endsWith("/" + QByteArray::number(a.sizeBytes)))
                aBytes += request.bodySize;
        QVERIFY2(aBytes >= a.sizeBytes && aBytes - a.sizeBytes < 262144, qPrintable(QString::number(aBytes)));
        // One session each: A's is resumed; C's may have been opened ahead while A went, before the jump.
        QStringList created = rig.sessionCreations();
        created.sort();
        QCOMPARE(created, (QStringList{QString::number(a.sizeBytes), "2000", "3000"}));
        for (const ScannedMediaItem& item : {a, b, c})
            verifyUploaded(rig, item);
        // A kept its number when it came back.
        QCOMPARE(rig.snapshots.last().currentFileIndex, 3);
        verifyTotalNeverGoesBack(rig);
    }

    void pauseCurrentThenResumeItem() {
        Rig rig;
        QVERIFY(rig.start());
        const ScannedMediaItem a = rig.file("a.mp4", chunk + 1000);
        const ScannedMediaItem b = rig.file("b.mp4", chunk + 2000);
        const ScannedMediaItem c = rig.file("c.mp4", 3000);
        // A few seconds per file, so that the set-aside lands before a file's last byte even on a loaded machine.
        rig.emulator.setBandwidthMbps(40);
        bool setAside = false;
        bool resumed = false;
        rig.onSnapshot = [&](const UploadProgressState& state) {
            if (state.currentFileProgress >= 1.0)
                return;
            if (state.currentFilename == "a.mp4" && !std::exchange(setAside, true)) {
                rig.engine->pauseCurrentItemAndProceedNext();
                QCOMPARE(rig.engine->pausedItemIds(), QSet<QString>{a.id()});
            } else if (state.currentFilename == "b.mp4" && !std::exchange(resumed, true)) {
                rig.engine->resumeItem(a.id());
                QVERIFY(rig.engine->pausedItemIds().isEmpty());
                QCOMPARE(rig.engine->queuedItemIds(), (QStringList{a.id(), c.id()}));
            }
        };
        const UploadResult result = awaitTask(rig.run({a, b, c}));
        QCOMPARE(result.uploadedCount, 3);
        QCOMPARE(rig.completedNames(), (QStringList{"a.mp4", "b.mp4", "c.mp4"}));
        for (const ScannedMediaItem& item : {a, b, c})
            verifyUploaded(rig, item);
        verifyTotalNeverGoesBack(rig);
    }

    // On a 1 MB/s link, with one request carrying the whole file: pause, set-aside and cancel stop the request
    // where it is, the status query learns what Drive kept, the session stays, and the item ends as asked.
    void controlsMidRequest_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("pause, then resume") << "pause";
        QTest::newRow("set aside, the next file goes") << "setAside";
        QTest::newRow("cancel") << "cancel";
    }

    void controlsMidRequest() {
        QFETCH(QString, action);
        Rig rig;
        QVERIFY(rig.start());
        rig.emulator.setBandwidthMbps(8);
        const ScannedMediaItem a = rig.file("a.mp4", 6000000);
        const ScannedMediaItem b = rig.file("b.mp4", 2000);
        const auto aBytesReceived = [&] {
            qint64 bytes = 0;
            for (const auto& request : rig.emulator.requests())
                if (request.method == "PUT" && request.header("Content-Range").endsWith("/6000000"))
                    bytes += request.bodySize;
            return bytes;
        };
        const auto sessionKept = [&] {
            QFile sessions(rig.environment.applicationFolder() + "/resumable_sessions.json");
            return sessions.open(QIODevice::ReadOnly) && sessions.readAll().contains("a.mp4");
        };
        bool acted = false;
        qint64 receivedWhileStopped = -1;
        rig.onSnapshot = [&](const UploadProgressState& state) {
            if (state.currentFilename != "a.mp4" || state.totalUploadedBytes < 1000000 || std::exchange(acted, true))
                return;
            if (action == "pause")
                rig.engine->pause();
            else if (action == "setAside")
                rig.engine->pauseCurrentItemAndProceedNext();
            else
                rig.engine->cancel();
            if (action != "pause")
                return;
            QTimer::singleShot(1500, rig.engine.get(), [&] {
                QVERIFY(rig.engine->isPaused());
                QVERIFY(sessionKept());
                // Stopped mid-request: Drive holds part of the file, and nothing more arrives while paused.
                receivedWhileStopped = aBytesReceived();
                QVERIFY(receivedWhileStopped < a.sizeBytes);
                QTimer::singleShot(500, rig.engine.get(), [&] {
                    QCOMPARE(aBytesReceived(), receivedWhileStopped);
                    rig.engine->resume();
                });
            });
        };
        std::optional<UploadResult> result;
        try {
            result = awaitTask(rig.run({a, b}));
        } catch (const UploadError& error) {
            QCOMPARE(error.kind(), UploadError::Kind::cancelled);
        }
        QVERIFY(acted);
        verifyTotalNeverGoesBack(rig);
        if (action == "pause") {
            QVERIFY(receivedWhileStopped > 0);
            QCOMPARE(result->uploadedCount, 2);
            verifyUploaded(rig, a);
            // Only what arrived past Drive's last whole 256 KiB granule went twice.
            QVERIFY2(aBytesReceived() - a.sizeBytes < 262144, qPrintable(QString::number(aBytesReceived())));
            return;
        }
        // The request stopped part-way and the file is not in Drive; its session stays for a later run.
        QVERIFY2(aBytesReceived() < a.sizeBytes, qPrintable(QString::number(aBytesReceived())));
        QVERIFY(!rig.cloudFile("a.mp4"));
        QVERIFY(sessionKept());
        if (action == "setAside") {
            // The file set aside is named in the result: the run did not take it.
            QCOMPARE(result, (UploadResult{1, 0, 2000, 0, {}, {a.id()}}));
            QCOMPARE(rig.completedNames(), QStringList{"b.mp4"});
        } else {
            QVERIFY(!result);
            QVERIFY(rig.completedNames().isEmpty());
            QCOMPARE(rig.states(), (QStringList{"uploading", "idle", "idle"}));
        }
    }

    // The preference holds the sending rate: 3 MB at 1 MB/s cannot finish in much under three seconds (a loaded
    // machine only makes it slower), and snapshots keep coming while the bytes flow.
    void speedLimitAndSnapshotGaps() {
        Rig rig;
        QVERIFY(rig.start());
        rig.speedLimitMBps = 1;
        const ScannedMediaItem a = rig.file("a.mp4", 3000000);
        QElapsedTimer clock;
        QList<qint64> times;
        rig.onSnapshot = [&](const UploadProgressState&) { times.append(clock.elapsed()); };
        clock.start();
        QCOMPARE(awaitTask(rig.run({a})).uploadedCount, 1);
        const qint64 took = clock.elapsed();
        verifyUploaded(rig, a);
        QVERIFY2(took >= 2700, qPrintable(QString::number(took)));
        QVERIFY(times.size() >= 5);
        QList<qint64> gaps;
        for (qsizetype i = 1; i < times.size(); ++i)
            gaps.append(times[i] - times[i - 1]);
        std::sort(gaps.begin(), gaps.end());
        qInfo() << "snapshots" << times.size() << "median gap" << gaps[gaps.size() / 2] << "ms, longest" << gaps.last()
                << "ms";
        QVERIFY2(gaps[gaps.size() / 2] <= 250, qPrintable(QString::number(gaps[gaps.size() / 2])));
    }

    // A limit lifted mid-request applies at once: the request is ended and the rest goes in a new one, from what
    // Drive kept. Held at 1 MB/s, 6 MB would take six seconds at least.
    void speedLimitLiftedMidRequest() {
        Rig rig;
        QVERIFY(rig.start());
        rig.speedLimitMBps = 1;
        const ScannedMediaItem a = rig.file("a.mp4", 6000000);
        rig.onSnapshot = [&](const UploadProgressState& state) {
            if (state.totalUploadedBytes >= 1000000)
                rig.speedLimitMBps = 0;
        };
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(awaitTask(rig.run({a})).uploadedCount, 1);
        verifyUploaded(rig, a);
        QVERIFY2(clock.elapsed() < 4500, qPrintable(QString::number(clock.elapsed())));
        const auto requests = rig.emulator.requests();
        const auto continued = std::count_if(requests.begin(), requests.end(), [](const auto& request) {
            const auto range = request.header("Content-Range");
            return request.method == "PUT" && range.endsWith("/6000000") && !range.startsWith("bytes 0-") &&
                   !range.startsWith("bytes */");
        });
        QVERIFY2(continued >= 1, "the rest went in a request of its own");
        QVERIFY2(rig.chunkBytesReceived() - a.sizeBytes < 262144,
                 qPrintable(QString::number(rig.chunkBytesReceived())));
    }

    // A file cut short while its request streams: the item fails with the source's error and the run goes on with
    // the next, nothing of the changed file completes in Drive, and the session stays for a later run.
    void sourceShrinksMidRequest() {
        Rig rig;
        QVERIFY(rig.start());
        rig.emulator.setBandwidthMbps(8);
        const ScannedMediaItem a = rig.file("a.mp4", 30000000);
        const ScannedMediaItem b = rig.file("b.mp4", 2000);
        bool cut = false;
        rig.onSnapshot = [&](const UploadProgressState& state) {
            if (state.totalUploadedBytes >= 1000000 && !std::exchange(cut, true))
                QVERIFY(QFile::resize(a.id(), 8000000));
        };
        const UploadResult result = awaitTask(rig.run({a, b}));
        QVERIFY(cut);
        QCOMPARE(result.uploadedCount, 1);
        QCOMPARE(result.failedItems.size(), 1);
        QCOMPARE(result.failedItems.first().itemId, a.id());
        QVERIFY2(result.failedItems.first().reason.contains("a.mp4"), qPrintable(result.failedItems.first().reason));
        QCOMPARE(rig.completedNames(), QStringList{"b.mp4"});
        QVERIFY(!rig.cloudFile("a.mp4"));
        QFile sessions(rig.environment.applicationFolder() + "/resumable_sessions.json");
        QVERIFY(sessions.open(QIODevice::ReadOnly));
        QVERIFY(sessions.readAll().contains("a.mp4"));
    }

    void pausedItemNeverResumed() {
        Rig rig;
        QVERIFY(rig.start());
        const ScannedMediaItem a = rig.file("a.mp4", chunk + 1000);
        const ScannedMediaItem b = rig.file("b.mp4", 2000);
        rig.onSnapshot = [&](const UploadProgressState& state) {
            if (state.currentFilename == "a.mp4")
                rig.engine->pauseCurrentItemAndProceedNext();
        };
        const UploadResult result = awaitTask(rig.run({a, b}));
        QCOMPARE(result, (UploadResult{1, 0, 2000, 0, {}, {a.id()}}));
        QCOMPARE(rig.completedNames(), QStringList{"b.mp4"});
        QVERIFY(rig.engine->pausedItemIds().isEmpty());
        QVERIFY(!rig.cloudFile("a.mp4"));
        // Its session stays for a later run.
        QFile sessions(rig.environment.applicationFolder() + "/resumable_sessions.json");
        QVERIFY(sessions.open(QIODevice::ReadOnly));
        QVERIFY(sessions.readAll().contains("a.mp4"));
    }

    // Once a file's bytes are with Drive the run goes on while its answer comes: setting the current item aside
    // then is the next file's matter, and the one finishing still completes.
    void pauseWhileTheFileBeforeFinishes() {
        Rig rig;
        QVERIFY(rig.start());
        rig.emulator.setLatencyMs(300);
        const ScannedMediaItem a = rig.file("a.mp4", 3000);
        const ScannedMediaItem b = rig.file("b.mp4", 4000);
        bool requested = false;
        QObject::connect(rig.engine.get(), &UploadEngine::currentUploadingItemIdChanged, [&] {
            if (rig.engine->currentUploadingItemId() == b.id() && !std::exchange(requested, true)) {
                QVERIFY(!rig.engine->completedItemIds().contains(a.id()));
                rig.engine->pauseCurrentItemAndProceedNext();
            }
        });
        const UploadResult result = awaitTask(rig.run({a, b}));
        QVERIFY(requested);
        QCOMPARE(result.uploadedCount, 1);
        QCOMPARE(result.pausedItemIds, QStringList{b.id()});
        QCOMPARE(rig.completedNames(), QStringList{"a.mp4"});
        verifyUploaded(rig, a);
        QVERIFY(!rig.cloudFile("b.mp4"));
    }

    void cancelSingleItem() {
        Rig rig;
        QVERIFY(rig.start());
        const ScannedMediaItem a = rig.file("a.mp4", chunk + 1000);
        const ScannedMediaItem b = rig.file("b.mp4", 2000);
        const ScannedMediaItem c = rig.file("c.mp4", 3000);
        rig.onSnapshot = [&](const UploadProgressState& state) {
            if (state.currentFilename != "a.mp4")
                return;
            rig.engine->cancelSingleItem(c.id()); // queued
            QCOMPARE(rig.engine->queuedItemIds(), QStringList{b.id()});
            rig.engine->cancelSingleItem(a.id()); // in progress
        };
        const UploadResult result = awaitTask(rig.run({a, b, c}));
        QCOMPARE(result, (UploadResult{1, 0, 2000, 0, {}, {}}));
        QCOMPARE(rig.completedNames(), QStringList{"b.mp4"});
        QVERIFY(!rig.cloudFile("a.mp4"));
        QVERIFY(!rig.cloudFile("c.mp4"));
    }

    void pauseAndResumeMidRequest() {
        Rig rig;
        QVERIFY(rig.start());
        const ScannedMediaItem a = rig.file("a.mp4", chunk + 1000);
        qsizetype putsWhilePaused = -1;
        bool pausedOnce = false;
        rig.onSnapshot = [&](const UploadProgressState& state) {
            if (state.currentFileProgress >= 1.0) {
                QVERIFY(SleepAssertionManager::shared().isAssertionActive()); // taken again on resume
                return;
            }
            if (std::exchange(pausedOnce, true))
                return;
            QVERIFY(SleepAssertionManager::shared().isAssertionActive());
            rig.engine->pause();
            QVERIFY(!SleepAssertionManager::shared().isAssertionActive());
            // The request in flight stops and the status query learns what Drive kept; then nothing is sent.
            QTimer::singleShot(300, rig.engine.get(), [&] { putsWhilePaused = rig.emulator.requests().size(); });
            QTimer::singleShot(600, rig.engine.get(), [&] {
                QCOMPARE(rig.emulator.requests().size(), putsWhilePaused);
                QVERIFY(rig.engine->isPaused());
                rig.engine->resume();
            });
        };
        QCOMPARE(awaitTask(rig.run({a})).uploadedCount, 1);
        QVERIFY(putsWhilePaused > 0);
        QVERIFY(!SleepAssertionManager::shared().isAssertionActive());
        QCOMPARE(rig.states(), (QStringList{"uploading", "paused", "uploading", "completed"}));
        verifyUploaded(rig, a);
    }

    void cancelWhilePaused() {
        Rig rig;
        QVERIFY(rig.start());
        const ScannedMediaItem a = rig.file("a.mp4", chunk + 1000);
        rig.onSnapshot = [&](const UploadProgressState&) {
            rig.engine->pause();
            QTimer::singleShot(50, rig.engine.get(), [&rig] { rig.engine->cancel(); });
        };
        QVERIFY_THROWS_EXCEPTION(UploadError, awaitTask(rig.run({a})));
        QCOMPARE(rig.states(), (QStringList{"uploading", "paused", "idle", "idle"}));
        QVERIFY(!rig.engine->isPaused());
        QVERIFY(!rig.cloudFile("a.mp4"));
    }
};

QTEST_GUILESS_MAIN(TestUploadRun)
#include "TestUploadRun.moc"
