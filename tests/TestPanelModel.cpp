#include "account/AuthError.h"
#include "account/AuthManager.h"
#include "drive/DriveFileLookup.h"
#include "drive/ResumableSessionStore.h"
#include "ledger/Ledger.h"
#include "media/DeviceDetector.h"
#include "panel/PanelModel.h"
#include "platform/DesktopNotifier.h"
#include "session/CardCleaner.h"
#include "session/CardSession.h"
#include "support/AwaitTask.h"
#include "support/EmulatorFixture.h"
#include "support/FakeVolumeSource.h"
#include "support/MemorySecretStore.h"
#include "support/TestEnvironment.h"
#include "texts/AppFormatters.h"
#include "texts/LocalizationManager.h"
#include "upload/UploadEngine.h"
#include "upload/UploadNotificationCenter.h"

#include "DriveEmulator.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <unistd.h>

namespace {

constexpr qint64 MiB = 1024 * 1024;

class RecordingNotifier : public DesktopNotifier {
public:
    void sendNotification(const QString& title, const QString& body) override { posted.append({title, body}); }
    // As a server without buttons shows it, and kept whole for its actions.
    void sendNotice(const Notice& notice) override {
        notices.append(notice);
        DesktopNotifier::sendNotice(notice);
    }
    QList<QPair<QString, QString>> posted;
    QList<Notice> notices;
};

void makeFile(const QString& path, qint64 size, char fill = 0) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    if (fill == 0) {
        QVERIFY(file.resize(size)); // sparse: a card's worth costs nothing
        return;
    }
    const QByteArray block(qint64(64 * 1024), fill);
    for (qint64 written = 0; written < size; written += block.size())
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
}

QStringList names(const QList<ScannedMediaItem>& items) {
    QStringList list;
    for (const ScannedMediaItem& item : items)
        list.append(item.filename);
    return list;
}

} // namespace

// One panel over plain folders (or, for the end-to-end case, the platform's
// volumes), with its own settings, ledger, account and notifier.
struct PanelFixture {
    TestEnvironment env;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::unique_ptr<AuthManager> auth;
    std::unique_ptr<LocalizationManager> loc;
    RecordingNotifier notifier;
    FakeVolumeSource* source = nullptr;
    std::unique_ptr<PanelModel> panel;
    bool autoSync = false;
    QStringList ejected; // mount points, in the order asked
    VolumeEjector::Result ejectResult;

    PanelFixture(bool signedIn, bool english, std::unique_ptr<DeviceDetector> detector = {},
                 std::optional<UploadAccount> account = std::nullopt) {
        if (signedIn)
            secrets->items.insert(QStringLiteral("refresh_token"), QStringLiteral("refresh"));
        secrets->immediate = true;
        auth = std::make_unique<AuthManager>(secrets);
        QCoro::waitFor(auth->ready());
        loc = std::make_unique<LocalizationManager>(env.root() + QStringLiteral("/language.ini"), [english] {
            return QStringList{english ? QStringLiteral("en-US") : QStringLiteral("zh-Hans-CN")};
        });
        if (!detector) {
            auto fake = std::make_unique<FakeVolumeSource>();
            source = fake.get();
            detector = std::make_unique<DeviceDetector>(std::move(fake));
        }
        if (!account) {
            // Never reached by tests that do not sync; a sync without an emulator
            // fails at its first token.
            const auto refused = []() -> QCoro::Task<QString> {
                throw AuthError(AuthError::Kind::notAuthenticated);
                co_return QString();
            };
            account = UploadAccount{refused, refused, [] { return QStringLiteral("DJI_Media"); }, [] { return false; }};
        }
        PanelModel::Services services;
        services.detector = std::move(detector);
        services.authManager = auth.get();
        services.loc = loc.get();
        services.notifier = &notifier;
        services.uploadAccount = std::move(account);
        // Drive's failures are retried at once: a test never waits out the back-off.
        services.checkRetryPolicy = RetryPolicy([](double) -> QCoro::Task<void> { co_return; });
        services.autoSyncOnInsert = [this] { return autoSync; };
        services.ejectAvailable = [] { return true; };
        services.ejector = [this](QString mountPoint) -> QCoro::Task<VolumeEjector::Result> {
            ejected.append(mountPoint);
            co_return ejectResult;
        };
        panel = std::make_unique<PanelModel>(std::move(services));
    }

    // A plain folder that the detector takes for a card:
    // <root>/volumes/NAME/DCIM/100MEDIA.
    QString addCard(const QString& name) {
        const QString volume = env.root() + QStringLiteral("/volumes/") + name;
        QDir().mkpath(volume + QStringLiteral("/DCIM/100MEDIA"));
        return volume;
    }
    QString mediaPath(const QString& volume, const QString& filename) const {
        return volume + QStringLiteral("/DCIM/100MEDIA/") + filename;
    }

    // The detector applies the event on the next turn of the event loop, and the
    // panel rescans on its own.
    void mount(const QString& volume) {
        QSignalSpy scans(panel.get(), &PanelModel::scanFinished);
        source->mount(volume);
        QVERIFY(scans.wait(10000));
    }
    void unmount(const QString& volume) {
        QSignalSpy scans(panel.get(), &PanelModel::scanFinished);
        source->unmount(volume);
        QVERIFY(scans.wait(10000));
    }

    bool scan() {
        QCoro::waitFor(panel->scanAllConnectedVolumes());
        return !panel->isScanning();
    }

    std::optional<ScannedMediaItem> find(const QString& filename) const {
        for (const ScannedMediaItem& item : panel->allScannedItems()) {
            if (item.filename == filename)
                return item;
        }
        return std::nullopt;
    }

    QString badgeOf(const QString& filename) const {
        const auto item = find(filename);
        return item ? ChecklistRules::badgeText(panel->rowFor(*item), *loc) : QStringLiteral("<absent>");
    }
};

class TestPanelModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setOrganizationName(QStringLiteral("TidemarkTests")); }

    void firstScanPreselectsNewUsableItems() {
        PanelFixture f(true, true);
        const QString card = f.addCard(QStringLiteral("SD_CARD"));
        makeFile(f.mediaPath(card, "DJI_0001.MP4"), 20 * MiB); // new
        makeFile(f.mediaPath(card, "DJI_0002.MP4"),
                 1 * MiB); // junk below the 10 MB threshold
        makeFile(f.mediaPath(card, "DJI_0003.MP4"),
                 30 * MiB);                             // already in the ledger by name and size
        makeFile(f.mediaPath(card, "DJI_0004.JPG"), 0); // corrupt
        f.panel->ledger().recordUpload(QStringLiteral("f3"), QStringLiteral("DJI_0003.MP4"), 30 * MiB,
                                       QStringLiteral("id3"), QStringLiteral("DJI_Media/DJI_0003.MP4"));
        f.mount(card);

        QVERIFY(f.scan());
        QCOMPARE(names(f.panel->selectedItems()), QStringList{"DJI_0001.MP4"});
        QCOMPARE(f.panel->uploadedItemIds(), QSet<QString>{f.mediaPath(card, "DJI_0003.MP4")});
        QCOMPARE(names(f.panel->allScannedItems()).mid(0, 2), (QStringList{"DJI_0001.MP4", "DJI_0003.MP4"}));
        QCOMPARE(f.badgeOf("DJI_0003.MP4"), QStringLiteral("✅ Synced"));
        QCOMPARE(f.badgeOf("DJI_0002.MP4"), QStringLiteral("Likely Junk"));
        QCOMPARE(f.badgeOf("DJI_0004.JPG"), QStringLiteral("Corrupt 0B"));
        QCOMPARE(f.panel->checklist()->rowCount(), 4);
        QCOMPARE(names(f.panel->allUploadedItems()), QStringList{"DJI_0003.MP4"});

        // The user's changes: the new item out, the junk item in. A rescan brings
        // the new one back and keeps the junk one; an id whose file vanished stays
        // in the set but selects nothing.
        f.panel->setItemSelected(f.mediaPath(card, "DJI_0001.MP4"), false);
        f.panel->setItemSelected(f.mediaPath(card, "DJI_0002.MP4"), true);
        f.panel->setItemSelected(f.mediaPath(card, "GONE.MP4"), true);
        QVERIFY(f.scan());
        QCOMPARE(names(f.panel->selectedItems()), (QStringList{"DJI_0001.MP4", "DJI_0002.MP4"}));
        QCOMPARE(names(f.panel->selectedDeletableItems()), QStringList{"DJI_0002.MP4"});

        f.panel->selectOnlyUploadedItems();
        QCOMPARE(names(f.panel->selectedItems()), QStringList{"DJI_0003.MP4"});
        f.panel->selectOnlyValidNewItems();
        QCOMPARE(names(f.panel->selectedItems()), QStringList{"DJI_0001.MP4"});
        f.panel->selectAllItems();
        QCOMPARE(f.panel->selectedItems().size(), 4);
        f.panel->deselectAllItems();
        QVERIFY(f.panel->selectedItemIds().isEmpty());

        // The card is pulled: the scan that finds no device empties everything.
        f.panel->selectAllItems();
        f.unmount(card);
        QVERIFY(f.scan());
        QVERIFY(f.panel->volumeScanResults().isEmpty());
        QVERIFY(f.panel->selectedItemIds().isEmpty());
        QVERIFY(f.panel->uploadedItemIds().isEmpty());
        QCOMPARE(f.panel->checklist()->rowCount(), 0);
    }

    // A scan that started before the card was pulled finishes after the rescan that followed: its results are
    // out of date and must not replace the newer, empty ones.
    // Cameras start their file counters again after a format: a record that knows its source's modification time
    // marks only that file, while older records keep the name and size rule.
    void reusedNameAndSizeIsNotSynced() {
        PanelFixture f(true, true);
        const QString card = f.addCard(QStringLiteral("SD_CARD"));
        makeFile(f.mediaPath(card, "DJI_0001.MP4"), 12 * MiB);
        makeFile(f.mediaPath(card, "DJI_0002.MP4"), 12 * MiB);
        makeFile(f.mediaPath(card, "DJI_0003.MP4"), 12 * MiB);
        const QDateTime modifiedAt = QFileInfo(f.mediaPath(card, "DJI_0001.MP4")).lastModified();
        Ledger& ledger = f.panel->ledger();
        ledger.recordUpload("f1", "DJI_0001.MP4", 12 * MiB, "id1", "DJI_Media/DJI_0001.MP4", std::nullopt,
                            modifiedAt.addDays(-30));
        ledger.recordUpload("f2", "DJI_0002.MP4", 12 * MiB, "id2", "DJI_Media/DJI_0002.MP4", std::nullopt,
                            QFileInfo(f.mediaPath(card, "DJI_0002.MP4")).lastModified());
        ledger.recordUpload("f3", "DJI_0003.MP4", 12 * MiB, "id3", "DJI_Media/DJI_0003.MP4");
        f.mount(card);
        QVERIFY(f.scan());
        QCOMPARE(names(f.panel->selectedItems()), QStringList{"DJI_0001.MP4"});
        QVERIFY(f.badgeOf("DJI_0001.MP4") != f.loc->badgeSynced());
        QCOMPARE(f.badgeOf("DJI_0002.MP4"), f.loc->badgeSynced());
        QCOMPARE(f.badgeOf("DJI_0003.MP4"), f.loc->badgeSynced());
    }

    void olderScanNeverPublishesOverANewerOne() {
        PanelFixture f(true, true);
        const QString card = f.addCard(QStringLiteral("SD_CARD"));
        for (int i = 0; i < 3000; ++i)
            makeFile(f.mediaPath(card, QStringLiteral("DJI_%1.JPG").arg(i, 4, 10, QLatin1Char('0'))), 1);
        f.mount(card);
        QCOMPARE(f.panel->allScannedItems().size(), 3000);

        QCoro::Task<> older = f.panel->scanAllConnectedVolumes();
        f.unmount(card); // the detector's event starts the newer scan, which has nothing to read
        QCoro::waitFor(std::move(older));
        QVERIFY(f.panel->volumeScanResults().isEmpty());
        QVERIFY(f.panel->allScannedItems().isEmpty());
        QVERIFY(!f.panel->isScanning());
    }

    void twoCardsLabelEveryRow() {
        PanelFixture f(true, true);
        const QString a = f.addCard(QStringLiteral("SD_CARD"));
        const QString b = f.addCard(QStringLiteral("OSMO_POCKET"));
        makeFile(f.mediaPath(a, "DJI_0001.MP4"), 20 * MiB);
        makeFile(f.mediaPath(b, "DJI_0002.MP4"), 20 * MiB);
        f.mount(a);
        QVERIFY(f.scan());
        QVERIFY(f.find("DJI_0001.MP4"));
        QVERIFY(f.panel->rowFor(*f.find("DJI_0001.MP4")).volumeLabel.isEmpty());
        f.mount(b);
        QVERIFY(f.scan());
        QCOMPARE(f.panel->property("storageCards").toList().size(), 2);
        for (const QString& name : {QStringLiteral("DJI_0001.MP4"), QStringLiteral("DJI_0002.MP4")}) {
            QVERIFY(f.find(name));
            const ScannedMediaItem item = *f.find(name);
            const auto devices = f.panel->detector().connectedDevices();
            const auto device = std::find_if(devices.begin(), devices.end(),
                                             [&](const auto& d) { return item.id().startsWith(d.id() + '/'); });
            QCOMPARE(f.panel->rowFor(item).volumeLabel, device->displayName());
        }
    }

    void perFileCompletion_data() {
        QTest::addColumn<bool>("withId");
        QTest::newRow("with an item id") << true;
        QTest::newRow("without an item id") << false;
    }
    void perFileCompletion() {
        QFETCH(bool, withId);
        PanelFixture f(true, true);
        const QString card = f.addCard(QStringLiteral("SD_CARD"));
        makeFile(f.mediaPath(card, "DJI_0001.MP4"), 20 * MiB);
        f.mount(card);
        QVERIFY(f.scan());
        const QString id = f.mediaPath(card, "DJI_0001.MP4");
        QVERIFY(f.panel->selectedItemIds().contains(id));

        Q_EMIT f.panel->uploadEngine().itemCompleted(withId ? id : QString(), "DJI_0001.MP4", 20 * MiB);
        QCOMPARE(f.panel->selectedItemIds().contains(id), !withId);
        QCOMPARE(f.panel->uploadedItemIds().contains(id), withId);
        QCOMPARE(f.badgeOf("DJI_0001.MP4"), withId ? QStringLiteral("✅ Synced") : QStringLiteral("Pending"));
    }

    void syncButtonAndGuards_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("english");
        QTest::addColumn<int>("setup"); // 0 no card, 1 empty card, 2 nothing
                                        // selected, 3 one item selected
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("enabled");
        // Signed out, the button stays pressable: it leads to the preferences.
        QTest::newRow("signed out en") << false << true << 3 << "Please connect Google account to start sync" << true;
        QTest::newRow("signed out zh") << false << false << 0 << "请先连接 Google 账号以开启同步" << true;
        QTest::newRow("no device en") << true << true << 0 << "Please connect a DJI device" << false;
        QTest::newRow("no device zh") << true << false << 0 << "请插入 DJI 设备" << false;
        QTest::newRow("no media en") << true << true << 1 << "No pending media files found" << false;
        QTest::newRow("nothing selected zh") << true << false << 2 << "请在上方列表中勾选要同步的文件" << false;
        QTest::newRow("ready en") << true << true << 3 << "🚀 Start Syncing 1 Item (21 MB)" << true;
        QTest::newRow("ready zh") << true << false << 3 << "🚀 开始同步选中的 1 个素材 (共 21 MB)" << true;
    }
    void syncButtonAndGuards() {
        QFETCH(bool, signedIn);
        QFETCH(bool, english);
        QFETCH(int, setup);
        QFETCH(QString, title);
        QFETCH(bool, enabled);
        PanelFixture f(signedIn, english);
        if (setup > 0) {
            const QString card = f.addCard(QStringLiteral("SD_CARD"));
            if (setup > 1)
                makeFile(f.mediaPath(card, "DJI_0001.MP4"), 20 * MiB);
            f.mount(card);
            QVERIFY(f.scan());
            if (setup == 2)
                f.panel->deselectAllItems();
        }
        QCOMPARE(f.panel->syncButtonTitle(), title);
        QCOMPARE(f.panel->syncButtonEnabled(), enabled);

        // Signed out opens the preferences; nothing selected is ignored; neither
        // starts a run.
        QSignalSpy preferences(f.panel.get(), &PanelModel::preferencesRequested);
        QSignalSpy uploading(&f.panel->uploadEngine(), &UploadEngine::isUploadingChanged);
        if (!enabled || !signedIn) {
            f.panel->startSyncSelectedItems();
            QCOMPARE(preferences.size(), signedIn ? 0 : 1);
            QCOMPARE(uploading.size(), 0);
        }
    }

    // A run that finds no sign-in says so in the interface language, not with the account's fixed error text.
    void failedSyncReportsAndNotifies_data() {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("title");
        QTest::newRow("en") << true << "Tidemark Sync Incomplete";
        QTest::newRow("zh") << false << "Tidemark 同步未完成";
    }
    void failedSyncReportsAndNotifies() {
        QFETCH(bool, english);
        QFETCH(QString, title);
        PanelFixture f(true, english);
        const QString card = f.addCard(QStringLiteral("SD_CARD"));
        makeFile(f.mediaPath(card, "DJI_0001.MP4"), 20 * MiB);
        f.mount(card);
        QVERIFY(f.scan());

        QSignalSpy finished(f.panel.get(), &PanelModel::syncFinished);
        QSignalSpy scans(f.panel.get(), &PanelModel::scanFinished);
        f.panel->startSyncSelectedItems();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        const QString description = f.loc->connectAccountFirst();
        QCOMPARE(f.panel->uploadErrorMessage(), description);
        QVERIFY(!f.panel->uploadSuccessMessageValue());
        QCOMPARE(f.notifier.posted, (QList<QPair<QString, QString>>{{title, description}}));
        QCOMPARE(scans.size(), 0); // no rescan after a failed run
    }

    void itemsDeleted_data() {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("toast");
        QTest::newRow("en") << true << "🗑\uFE0F Successfully freed 21 MB on camera storage!";
        QTest::newRow("zh") << false << "🗑\uFE0F 成功释放 21 MB 相机存储空间！";
    }
    void itemsDeleted() {
        QFETCH(bool, english);
        QFETCH(QString, toast);
        PanelFixture f(true, english);
        const QString card = f.addCard(QStringLiteral("SD_CARD"));
        makeFile(f.mediaPath(card, "DJI_0001.MP4"), 20 * MiB);
        makeFile(f.mediaPath(card, "DJI_0002.MP4"), 1 * MiB);
        makeFile(f.mediaPath(card, "DJI_0003.MP4"), 20 * MiB);
        f.mount(card);
        QVERIFY(f.scan());
        f.panel->selectAllItems();

        // Two reported deleted, one of which is still on the card: both leave the
        // lists at once.
        const QSet<QString> gone{f.mediaPath(card, "DJI_0001.MP4"), f.mediaPath(card, "DJI_0002.MP4")};
        QVERIFY(QFile::remove(f.mediaPath(card, "DJI_0002.MP4")));
        QSignalSpy scans(f.panel.get(), &PanelModel::scanFinished);
        f.panel->handleItemsDeleted(gone, 20 * MiB + 1000);
        QCOMPARE(names(f.panel->allScannedItems()), QStringList{"DJI_0003.MP4"});
        QCOMPARE(f.panel->selectedItemIds(), QSet<QString>{f.mediaPath(card, "DJI_0003.MP4")});
        const ScanResult& result = f.panel->volumeScanResults().value(card);
        QCOMPARE(result.totalSizeBytes, 20 * MiB);
        QCOMPARE(result.junkCount, 0);
        QCOMPARE(f.panel->uploadSuccessMessage(), toast);

        // The rescan brings back the file that was not deleted.
        QVERIFY(scans.wait(10000));
        QCOMPARE(names(f.panel->allScannedItems()), (QStringList{"DJI_0003.MP4", "DJI_0001.MP4"}));
    }

    void singleDeleteThroughTheRowAction() {
        PanelFixture f(true, true);
        const QString card = f.addCard(QStringLiteral("SD_CARD"));
        makeFile(f.mediaPath(card, "DJI_0002.MP4"), 1 * MiB);
        makeFile(f.mediaPath(card, "DJI_0002.LRF"), 1000);
        f.mount(card);
        QVERIFY(f.scan());
        const QString id = f.mediaPath(card, "DJI_0002.MP4");
        f.panel->performRowAction(id);
        QVERIFY(f.panel->deletionPrompt().showSingleDeleteConfirm());
        QCOMPARE(f.panel->property("singleDeleteMessage").toString(),
                 f.loc->singleDeleteVerifiedMsg("DJI_0002.MP4", "1 MB"));
        QSignalSpy scans(f.panel.get(), &PanelModel::scanFinished);
        f.panel->confirmSingleDelete();
        QVERIFY(scans.wait(10000));
        QVERIFY(!QFile::exists(id));
        QVERIFY(!QFile::exists(f.mediaPath(card, "DJI_0002.LRF")));
        QVERIFY(f.panel->allScannedItems().isEmpty());
        QCOMPARE(f.panel->uploadSuccessMessage(), f.loc->freedSpaceToast(AppFormatters::formattedBytes(MiB + 1000)));
    }

    // Every deletion path asks Drive. Two synced files, the ledger records both; Drive holds the first and, of the
    // second, what the row says. A file Drive does not confirm stays, the report names it and why, its row says why
    // and is offered for sync, also after the rescan; the other goes.
    void cleanUpAsksDrive_data() {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("badge"); // of the kept file; empty: nothing kept
        QTest::newRow("copy trashed, clean all synced") << "trashed"
                                                        << "all"
                                                        << "notInDrive";
        QTest::newRow("copy trashed, clean selected") << "trashed"
                                                      << "selected"
                                                      << "notInDrive";
        QTest::newRow("copy trashed, row delete") << "trashed"
                                                  << "row"
                                                  << "notInDrive";
        QTest::newRow("copy altered") << "altered"
                                      << "all"
                                      << "differs";
        QTest::newRow("copy deleted for good") << "deleted"
                                               << "all"
                                               << "notInDrive";
        QTest::newRow("same name and size, other content") << "reused"
                                                           << "all"
                                                           << "notInDrive";
        QTest::newRow("Drive answers 503 to everything") << "503"
                                                         << "all"
                                                         << "synced";
        QTest::newRow("token expired mid-clean, renewed") << "expired"
                                                          << "all"
                                                          << "";
        QTest::newRow("token expired mid-clean, sign-in gone") << "revoked"
                                                               << "all"
                                                               << "synced";
    }
    void cleanUpAsksDrive() {
        QFETCH(QString, drive);
        QFETCH(QString, path);
        QFETCH(QString, badge);
        EmulatorFixture google;
        QVERIFY(google.start());
        DriveEmulator& emulator = google.drive();
        // The copies are the default account's; another account's token sees none of them.
        const QString token = google.token();
        const QString signedIn = drive == QLatin1String("otherAccount") ? emulator.mintTokens("b").accessToken : token;
        const auto valid = [signedIn]() -> QCoro::Task<QString> { co_return signedIn; };
        const auto refused = []() -> QCoro::Task<QString> {
            throw AuthError(AuthError::Kind::notAuthenticated);
            co_return QString();
        };
        UploadAccount account{valid, drive == QLatin1String("revoked") ? std::function(refused) : std::function(valid),
                              [] { return QStringLiteral("DJI_Media"); }, [] { return false; }};
        PanelFixture f(true, true, {}, account);
        const QString card = f.addCard(QStringLiteral("SD_CARD"));
        const QString first = f.mediaPath(card, "DJI_0001.MP4");
        const QString second = f.mediaPath(card, "DJI_0002.MP4");
        makeFile(first, 12 * MiB, 'a');
        makeFile(f.mediaPath(card, "DJI_0001.LRF"), 1000, 'l');
        makeFile(second, 12 * MiB, 'b');
        makeFile(f.mediaPath(card, "DJI_0002.LRF"), 1000, 'l');
        QHash<QString, QString> copies; // path -> Drive id
        for (const QString& path : {first, second}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            const auto fingerprint = Ledger::calculateFingerprintSync(path, content.size());
            // Deleted for good: the ledger names a copy Drive no longer knows, and nothing carries its fingerprint.
            copies[path] = drive == QLatin1String("deleted") && path == second
                               ? QStringLiteral("1GoneForGoodAAAAAAAAAAAAAAAA")
                               : emulator.addFile(QFileInfo(path).fileName(), QString(), content);
            emulator.setAppProperty(copies[path], DriveFileLookup::fingerprintProperty, *fingerprint);
            f.panel->ledger().recordUpload(*fingerprint, QFileInfo(path).fileName(), content.size(), copies[path],
                                           "DJI_Media");
        }
        if (drive == QLatin1String("trashed"))
            awaitTask(DriveFileLookup().trashFile(copies[second], token));
        else if (drive == QLatin1String("altered"))
            QVERIFY(!emulator.alterContent(copies[second]).isEmpty());
        else if (drive == QLatin1String("reused"))
            makeFile(second, 12 * MiB, 'n'); // the camera's counter after a format: a new file, same name and size
        f.mount(card);
        QVERIFY(f.scan());
        QCOMPARE(f.badgeOf("DJI_0002.MP4"), f.loc->badgeSynced());
        // Drive fails for the files checked after the first.
        const QList<ScannedMediaItem> order = f.panel->allUploadedItems();
        QCOMPARE(order.size(), 2);
        const QString checkedSecond = order.last().id();
        if (drive == QLatin1String("503"))
            emulator.failNext(1000, "GET", "/drive/v3/files*", 503);
        if (drive == QLatin1String("expired") || drive == QLatin1String("revoked"))
            emulator.failNext(1, "GET", "/drive/v3/files/" + copies[checkedSecond], 401);

        if (path == QLatin1String("row")) {
            f.panel->performRowAction(second);
            f.panel->confirmSingleDelete();
        } else {
            if (path == QLatin1String("selected"))
                f.panel->selectOnlyUploadedItems();
            path == QLatin1String("all") ? f.panel->requestCleanAllSynced() : f.panel->requestCleanSelected();
            QCOMPARE(f.panel->deletionPrompt().itemsToBatchDelete().size(), 2);
            f.panel->confirmBatchDelete();
        }
        QVERIFY(f.panel->session().cleaner().isChecking());
        QVERIFY(f.panel->deletionCheckText().startsWith(f.loc->deleteCheckProgress(0).chopped(2)));
        QTRY_VERIFY_WITH_TIMEOUT(!f.panel->session().cleaner().isChecking() &&
                                     !f.panel->session().cleaner().isDeleting() &&
                                     !f.panel->deletionPrompt().itemToDelete(),
                                 30000);
        QVERIFY(f.panel->deletionCheckText().isEmpty());

        QSet<QString> kept;
        if (drive == QLatin1String("otherAccount") || drive == QLatin1String("503"))
            kept = {first, second};
        else if (badge == QLatin1String("notInDrive") || badge == QLatin1String("differs"))
            kept = {second};
        else if (drive == QLatin1String("revoked"))
            kept = {checkedSecond};
        for (const QString& file : {first, second}) {
            const bool stays = kept.contains(file) || (path == QLatin1String("row") && file == first);
            QVERIFY2(QFile::exists(file) == stays, qPrintable(file));
            // The proxy follows its video.
            QCOMPARE(QFile::exists(file.chopped(3) + "LRF"), stays);
        }
        if (kept.isEmpty()) {
            QVERIFY(f.panel->deleteErrorNotice().isEmpty());
            return;
        }
        const QString reason = badge == QLatin1String("notInDrive") ? f.loc->keptNotInDrive()
                               : badge == QLatin1String("differs")  ? f.loc->keptDriveCopyDiffers()
                               : drive == QLatin1String("revoked")  ? f.loc->keptSignInNeeded()
                                                                    : f.loc->keptDriveUnreachable();
        const int deleted = int((path == QLatin1String("row") ? 1 : 2) - kept.size());
        QVERIFY2(f.panel->deleteErrorNotice().startsWith(f.loc->deletionReportSummary(deleted, int(kept.size()))),
                 qPrintable(f.panel->deleteErrorNotice()));
        for (const QString& file : kept)
            QVERIFY(f.panel->deleteErrorNotice().contains(f.loc->deletionKeptLine(QFileInfo(file).fileName(), reason)));
        QVERIFY(f.scan());
        const QString expectedBadge = badge == QLatin1String("notInDrive") ? f.loc->badgeNotInDrive()
                                      : badge == QLatin1String("differs")  ? f.loc->badgeDriveCopyDiffers()
                                                                           : f.loc->badgeSynced();
        for (const QString& file : kept) {
            QCOMPARE(f.badgeOf(QFileInfo(file).fileName()), expectedBadge);
            // What Drive does not hold is offered for sync; what could not be asked about stays as it was.
            QCOMPARE(f.panel->selectedItemIds().contains(file), badge != QLatin1String("synced"));
            QCOMPARE(f.panel->isUploaded(file), badge == QLatin1String("synced"));
        }
    }

    // Records made with another Google account vouch for nothing under this one: such files show as a name match
    // and are preselected for sync; the account's own records still count, as do those of older versions.
    void recordsOfAnotherAccountAreNameMatches() {
        PanelFixture f(true, true);
        const QString card = f.addCard(QStringLiteral("SD_CARD"));
        makeFile(f.mediaPath(card, "DJI_0001.MP4"), 20 * MiB);
        makeFile(f.mediaPath(card, "DJI_0002.MP4"), 21 * MiB);
        makeFile(f.mediaPath(card, "DJI_0003.MP4"), 22 * MiB);
        Ledger& ledger = f.panel->ledger();
        ledger.recordUpload("f1", "DJI_0001.MP4", 20 * MiB, "id1", "DJI_Media", std::nullopt, std::nullopt, "other");
        ledger.recordUpload("f2", "DJI_0002.MP4", 21 * MiB, "id2", "DJI_Media", std::nullopt, std::nullopt, "me");
        ledger.recordUpload("f3", "DJI_0003.MP4", 22 * MiB, "id3", "DJI_Media");
        // A sign-in elsewhere (another process, or this one's sign-in) leaves the account's id in auth.json.
        const auto signedInAs = [&](const QString& accountId) {
            QFile file(f.env.applicationFolder() + QStringLiteral("/auth.json"));
            QJsonObject config;
            if (file.open(QIODevice::ReadOnly))
                config = QJsonDocument::fromJson(file.readAll()).object();
            file.close();
            config.insert(QStringLiteral("accountId"), accountId);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QJsonDocument(config).toJson());
            file.close();
            QTRY_COMPARE_WITH_TIMEOUT(f.auth->accountId(), accountId, 10000);
        };
        signedInAs("me");
        f.mount(card);
        QVERIFY(f.scan());
        QCOMPARE(f.badgeOf("DJI_0001.MP4"), f.loc->badgeNameMatch());
        QCOMPARE(f.badgeOf("DJI_0002.MP4"), f.loc->badgeSynced());
        QCOMPARE(f.badgeOf("DJI_0003.MP4"), f.loc->badgeSynced());
        QCOMPARE(names(f.panel->selectedItems()), QStringList{"DJI_0001.MP4"});
        QCOMPARE(names(f.panel->allUploadedItems()), (QStringList{"DJI_0003.MP4", "DJI_0002.MP4"}));
        // Back with the first account, its record counts again.
        signedInAs("other");
        QVERIFY(f.scan());
        QCOMPARE(f.badgeOf("DJI_0001.MP4"), f.loc->badgeSynced());
        QCOMPARE(f.badgeOf("DJI_0002.MP4"), f.loc->badgeNameMatch());
    }

    // The card's Verify action over the emulator: a card whose junk never went to Drive is not safe to format and
    // says what formatting deletes; once Drive's copy of one file differs, the card says how many are not in Drive,
    // and what is not in Drive is offered for sync. Synced whole, it is safe to format until its files change.
    void verifyCardShowsItsVerdict() {
        EmulatorFixture google;
        QVERIFY(google.start());
        const QString accessToken = google.token();
        const auto token = [accessToken]() -> QCoro::Task<QString> { co_return accessToken; };
        UploadAccount account{token, token, [] { return QStringLiteral("DJI_Media"); }, [] { return false; }};
        PanelFixture f(true, true, {}, account);
        const QString card = f.addCard(QStringLiteral("SD_CARD"));
        makeFile(f.mediaPath(card, "DJI_0001.MP4"), 11 * MiB, 'a');
        makeFile(f.mediaPath(card, "DJI_0002.MP4"), 12 * MiB, 'b');
        makeFile(f.mediaPath(card, "DJI_0003.MP4"), 1 * MiB, 'j'); // junk
        f.mount(card);
        QVERIFY(f.scan());
        QSignalSpy finished(f.panel.get(), &PanelModel::syncFinished);
        f.panel->startSyncSelectedItems();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        const auto cardState = [&] { return f.panel->property("storageCards").toList().value(0).toMap(); };
        QVERIFY(cardState().value("canVerify").toBool());
        // The run ends with the card's verdict, on the card and in a notice: the junk it left is named.
        const QString verdict = f.loc->verifyJunkNotInDrive(2, 1, AppFormatters::formattedBytes(1 * MiB));
        QCOMPARE(cardState().value("verifyText").toString(), verdict);
        QCOMPARE(f.notifier.notices.size(), 1);
        QCOMPARE(f.notifier.notices.first().title, f.loc->verdictNoticeTitle(QStringLiteral("SD_CARD"), verdict));

        f.panel->verifyCard(card);
        QVERIFY(cardState().value("verifying").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!cardState().value("verifying").toBool(), 30000);
        QCOMPARE(cardState().value("verifyText").toString(),
                 f.loc->verifyJunkNotInDrive(2, 1, AppFormatters::formattedBytes(1 * MiB)));
        QVERIFY(!cardState().value("verifySafe").toBool());
        // Named, not selected: a selected junk file would make the card's clean delete it.
        QVERIFY(f.panel->selectedItems().isEmpty());
        QCOMPARE(f.badgeOf("DJI_0003.MP4"), f.loc->badgeJunk());

        QVERIFY(!google.drive().alterContent({}, QStringLiteral("DJI_0002.MP4")).isEmpty());
        f.panel->verifyCard(card);
        QTRY_VERIFY_WITH_TIMEOUT(!cardState().value("verifying").toBool(), 30000);
        QCOMPARE(cardState().value("verifyText").toString(), f.loc->verifyNotInDrive(1));
        QVERIFY(!cardState().value("verifySafe").toBool());
        QCOMPARE(names(f.panel->selectedItems()), QStringList{"DJI_0002.MP4"});
        QCOMPARE(f.badgeOf("DJI_0002.MP4"), f.loc->badgeDriveCopyDiffers());
        QVERIFY(f.scan());
        QCOMPARE(f.badgeOf("DJI_0002.MP4"), f.loc->badgeDriveCopyDiffers());
        QCOMPARE(f.badgeOf("DJI_0001.MP4"), f.loc->badgeSynced());

        // The ledger still records the altered copy: the sync must not take it at its word. The user sends the junk
        // along.
        f.panel->setItemSelected(f.mediaPath(card, "DJI_0003.MP4"), true);
        f.panel->startSyncSelectedItems();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 60000);
        f.panel->verifyCard(card);
        QTRY_VERIFY_WITH_TIMEOUT(!cardState().value("verifying").toBool(), 30000);
        QCOMPARE(cardState().value("verifyText").toString(), f.loc->verifySafeToFormat(3));
        QVERIFY(cardState().value("verifySafe").toBool());

        // A new file on the card: the verdict no longer speaks for it.
        makeFile(f.mediaPath(card, "DJI_0004.MP4"), 11 * MiB, 'd');
        QVERIFY(f.scan());
        QVERIFY(cardState().value("verifyText").toString().isEmpty());
        QVERIFY(!cardState().value("verifySafe").toBool());
        // Nor after a clean-up.
        f.panel->verifyCard(card);
        QTRY_VERIFY_WITH_TIMEOUT(!cardState().value("verifying").toBool(), 30000);
        QVERIFY(!cardState().value("verifyText").toString().isEmpty());
        f.panel->requestCleanAllSynced();
        f.panel->confirmBatchDelete();
        QTRY_COMPARE_WITH_TIMEOUT(names(f.panel->allScannedItems()), QStringList{"DJI_0004.MP4"}, 30000);
        QVERIFY(cardState().value("verifyText").toString().isEmpty());
        // The report of the clean-up does not stay behind in the language just left.
        QVERIFY(!f.panel->uploadSuccessMessage().isEmpty());
        f.loc->setCurrentLanguage(AppLanguages::AppLanguage::zhHans);
        QVERIFY(f.panel->uploadSuccessMessage().isEmpty());
    }

    // Google refuses the stored sign-in during a sync: the run stops with what to do, the start button offers a new
    // sign-in, and one desktop notice says it however often the refusal comes.
    void refusedSignInIsAStateOfItsOwn() {
        EmulatorFixture google;
        QVERIFY(google.start());
        DriveEmulator& emulator = google.drive();
        AuthManager* account = nullptr;
        const auto token = [&account]() { return account->getValidAccessToken(); };
        // The fixture's refresh token is one Google no longer knows.
        PanelFixture f(true, true, {},
                       UploadAccount{token, token, [] { return QStringLiteral("DJI_Media"); }, [] { return false; }});
        account = f.auth.get();
        f.auth->saveClientCredentials(DriveEmulator::defaultClientId(), DriveEmulator::defaultClientSecret());
        const QString card = f.addCard(QStringLiteral("SD_CARD"));
        makeFile(f.mediaPath(card, "DJI_0001.MP4"), 11 * MiB, 'a');
        f.mount(card);
        QVERIFY(f.scan());
        QVERIFY(f.auth->isAuthenticated());

        QSignalSpy finished(f.panel.get(), &PanelModel::syncFinished);
        f.panel->startSyncSelectedItems();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QVERIFY(f.auth->needsSignIn());
        QVERIFY(!f.auth->isAuthenticated());
        QVERIFY(f.panel->uploadErrorMessage().startsWith(f.loc->signInExpiredDetail()));
        QCOMPARE(f.panel->syncButtonTitle(), f.loc->signInAgain());
        QCOMPARE(f.notifier.posted.size(), 1);
        QCOMPARE(f.notifier.posted.first().first, f.loc->signInExpiredNoticeTitle());
        QVERIFY(emulator.files().isEmpty());

        // Asked again, the answer stays and nothing more is posted; a sign-out ends the state.
        bool refused = false;
        try {
            awaitTask(f.auth->getValidAccessToken());
        } catch (const AuthError& error) {
            refused = error.kind() == AuthError::Kind::signInExpired;
        }
        QVERIFY(refused);
        QCOMPARE(f.notifier.posted.size(), 1);
        f.auth->signOut();
        QVERIFY(!f.auth->needsSignIn());
        QCOMPARE(f.panel->syncButtonTitle(), f.loc->connectAccountFirst());
    }

    // A run over the emulator, slowed down: the file being sent is paused from its row and another leaves the queue.
    // The run's end and its notice name the paused file instead of calling the sync complete; its row still offers
    // Resume, which sends it; the removed file is neither sent nor selected.
    void pausedAndRemovedItemsAreNotDroppedSilently() {
        EmulatorFixture google;
        QVERIFY(google.start());
        DriveEmulator& emulator = google.drive();
        const QString accessToken = google.token();
        const auto token = [accessToken]() -> QCoro::Task<QString> { co_return accessToken; };
        PanelFixture f(true, true, {},
                       UploadAccount{token, token, [] { return QStringLiteral("DJI_Media"); }, [] { return false; }});
        const QString card = f.addCard(QStringLiteral("SD_CARD"));
        // Newest first: the two-chunk file goes first, so its pause takes hold at its chunk boundary.
        makeFile(f.mediaPath(card, "DJI_20240103120000_0003_D.MP4"), 30 * MiB, 'a');
        makeFile(f.mediaPath(card, "DJI_20240102120000_0002_D.MP4"), 11 * MiB, 'b');
        makeFile(f.mediaPath(card, "DJI_20240101120000_0001_D.MP4"), 11 * MiB, 'c');
        f.mount(card);
        QVERIFY(f.scan());
        emulator.setBandwidthMbps(40);
        QSignalSpy finished(f.panel.get(), &PanelModel::syncFinished);
        f.panel->startSyncSelectedItems();
        QTRY_VERIFY_WITH_TIMEOUT(f.panel->uploadEngine().currentUploadingItemId(), 30000);
        const QString paused = *f.panel->uploadEngine().currentUploadingItemId();
        const QStringList queued = f.panel->uploadEngine().queuedItemIds();
        QCOMPARE(queued.size(), 2);
        QCOMPARE(f.panel->rowFor(*f.panel->session().item(paused)).removable, false); // the current file: Pause
        QVERIFY(f.panel->rowFor(*f.panel->session().item(queued.last())).removable);
        f.panel->performRowAction(paused);
        f.panel->removeFromQueue(queued.last());
        QCOMPARE(f.panel->uploadEngine().queuedItemIds(), QStringList{queued.first()});
        QVERIFY(!f.panel->selectedItemIds().contains(queued.last()));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);

        const QString pausedName = QFileInfo(paused).fileName();
        QCOMPARE(f.panel->uploadSuccessMessage(), f.loc->syncEndedWithPaused(1, 0, {pausedName}));
        // The run's notice is the card's verdict; its body says what stayed paused.
        QCOMPARE(f.notifier.posted.size(), 1);
        QVERIFY2(f.notifier.posted.first().second.startsWith(f.loc->syncEndedWithPaused(1, 0, {pausedName})),
                 qPrintable(f.notifier.posted.first().second));
        QCOMPARE(f.badgeOf(pausedName), f.loc->badgePaused());
        QCOMPARE(f.panel->rowFor(*f.find(pausedName)).action, RowAction::resumeItem);
        QCOMPARE(f.badgeOf(QFileInfo(queued.first()).fileName()), f.loc->badgeSynced());
        // The card's check after the run found the file taken out of the queue not in Drive.
        QCOMPARE(f.badgeOf(QFileInfo(queued.last()).fileName()), f.loc->badgeNotInDrive());

        emulator.setBandwidthMbps(0);
        f.panel->performRowAction(paused);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 60000);
        QCOMPARE(f.badgeOf(pausedName), f.loc->badgeSynced());
        // The card's check after the run found the file taken out of the queue not in Drive.
        QCOMPARE(f.badgeOf(QFileInfo(queued.last()).fileName()), f.loc->badgeNotInDrive());
        QCOMPARE(emulator.files().size() - emulator.folders().size(), 2);
    }

    // A second run over the emulator, slowed down: from its first moment the dashboard shows its own first file;
    // the files of the run stay on the card whatever path asks to delete them; quitting asks, then stops the run
    // at its chunk boundary with its session kept.
    void runningUploadKeepsItsFilesAndQuitsAtAChunk() {
        EmulatorFixture google;
        QVERIFY(google.start());
        DriveEmulator& emulator = google.drive();
        const QString accessToken = google.token();
        const auto token = [accessToken]() -> QCoro::Task<QString> { co_return accessToken; };
        PanelFixture f(true, true, {},
                       UploadAccount{token, token, [] { return QStringLiteral("DJI_Media"); }, [] { return false; }});
        const QString card = f.addCard(QStringLiteral("SD_CARD"));
        makeFile(f.mediaPath(card, "DJI_0001.MP4"), 11 * MiB, 'a');
        f.mount(card);
        QVERIFY(f.scan());
        QSignalSpy finished(f.panel.get(), &PanelModel::syncFinished);
        f.panel->startSyncSelectedItems();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(f.panel->uploadEngine().currentProgress()->currentFileProgress, 1.0);
        QCOMPARE(f.panel->syncButtonTitle(), f.loc->allMediaSynced());

        const QString big = f.mediaPath(card, "DJI_0002.MP4");
        const QString junk = f.mediaPath(card, "DJI_0003.MP4");
        const QString synced = f.mediaPath(card, "DJI_0001.MP4");
        makeFile(big, 40 * MiB, 'b');
        makeFile(junk, 1 * MiB, 'j');
        QVERIFY(f.scan());
        f.panel->setItemSelected(junk, true); // ticked junk goes with the run
        emulator.setBandwidthMbps(40);
        f.panel->startSyncSelectedItems();
        const std::optional<UploadProgressState> first = f.panel->uploadEngine().currentProgress();
        QVERIFY(first);
        QCOMPARE(first->currentFilename, QStringLiteral("DJI_0002.MP4"));
        QCOMPARE(first->currentFileIndex, 1);
        QCOMPARE(first->totalFiles, 2);
        QCOMPARE(first->currentFileProgress, 0.0);
        QCOMPARE(first->speedBytesPerSec, 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(f.panel->uploadEngine().currentUploadingItemId(), std::optional<QString>(big), 20000);
        QVERIFY(f.badgeOf("DJI_0002.MP4").startsWith(QStringLiteral("🚀 Uploading")));
        QVERIFY(!f.badgeOf("DJI_0002.MP4").endsWith(QStringLiteral("100%")));
        QCOMPARE(f.badgeOf("DJI_0003.MP4"), f.loc->badgeQueued(1));

        // Not offered, and not deleted by a request made before the run took the items.
        QVERIFY(f.panel->isInUploadRun(junk));
        QVERIFY(f.panel->selectedDeletableItems().isEmpty());
        f.panel->requestCleanSelected();
        QVERIFY(!f.panel->deletionPrompt().showBatchDeleteConfirm());
        f.panel->deletionPrompt().requestDelete(*f.find("DJI_0003.MP4"));
        f.panel->confirmSingleDelete();
        QCOMPARE(f.panel->deleteErrorNotice(), f.loc->deleteSkippedInUploadQueue(1));
        f.panel->deletionPrompt().requestBatchDelete(
            {*f.find("DJI_0003.MP4"), *f.find("DJI_0002.MP4"), *f.find("DJI_0001.MP4")});
        QSignalSpy scans(f.panel.get(), &PanelModel::scanFinished);
        f.panel->confirmBatchDelete();
        QCOMPARE(f.panel->deleteErrorNotice(), f.loc->deleteSkippedInUploadQueue(2));
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(synced), 10000);
        QVERIFY(QFile::exists(big) && QFile::exists(junk));

        // Quitting asks first; confirmed, the run ends at its chunk boundary, keeps its session, then quits. (A cancel
        // before the session exists opens none, so the quit waits for the big file's session, after the first run's;
        // the junk file's may be open too, asked for ahead while the big one goes.)
        QTRY_VERIFY_WITH_TIMEOUT(emulator.sessions().size() >= 2, 20000);
        QSignalSpy quit(f.panel.get(), &PanelModel::quitRequested);
        f.panel->requestQuit();
        QVERIFY(f.panel->showQuitConfirm());
        QCOMPARE(quit.size(), 0);
        f.panel->confirmQuit();
        QVERIFY(!f.panel->showQuitConfirm());
        QVERIFY(f.panel->isSyncRunning());
        QTRY_COMPARE_WITH_TIMEOUT(quit.size(), 1, 60000);
        QVERIFY(!f.panel->isSyncRunning());
        emulator.setBandwidthMbps(0);
        QVERIFY(f.notifier.posted.size() == 1); // the first run's notice only
        const auto sessions = QCoro::waitFor(ResumableSessionStore().loadResumableSessions());
        QVERIFY(sessions.contains(big));
        QVERIFY(QFile::exists(big) && QFile::exists(junk));
    }

    // On a 1 MB/s link the dashboard's figures (percentage, bytes, speed) change several times a second while the
    // bytes travel, not once per request: recorded at the panel's property, as the dashboard sees it.
    void dashboardMovesSmoothlyOnASlowLink() {
        EmulatorFixture google;
        QVERIFY(google.start());
        const QString accessToken = google.token();
        const auto token = [accessToken]() -> QCoro::Task<QString> { co_return accessToken; };
        PanelFixture f(true, true, {},
                       UploadAccount{token, token, [] { return QStringLiteral("DJI_Media"); }, [] { return false; }});
        const QString card = f.addCard(QStringLiteral("SD_CARD"));
        const qint64 size = 3000000;
        makeFile(f.mediaPath(card, "DJI_0001.MP4"), size, 'a');
        f.mount(card);
        QVERIFY(f.scan());
        f.panel->setItemSelected(f.mediaPath(card, "DJI_0001.MP4"), true); // under the junk threshold: ticked
        google.drive().setBandwidthMbps(8);

        struct Shown {
            qint64 atMs;
            qint64 bytes;
            double fileProgress;
            double speed;
        };
        QList<Shown> shown;
        QElapsedTimer clock;
        connect(f.panel.get(), &PanelModel::currentProgressChanged, this, [&] {
            const QVariant value = f.panel->property("currentProgress");
            if (!value.isValid())
                return;
            const auto state = value.value<UploadProgressState>();
            if (!shown.isEmpty() && shown.last().bytes == state.totalUploadedBytes &&
                shown.last().fileProgress == state.currentFileProgress && shown.last().speed == state.speedBytesPerSec)
                return;
            shown.append(
                {clock.elapsed(), state.totalUploadedBytes, state.currentFileProgress, state.speedBytesPerSec});
        });
        QSignalSpy finished(f.panel.get(), &PanelModel::syncFinished);
        clock.start();
        f.panel->startSyncSelectedItems();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QVERIFY2(f.panel->uploadErrorMessage().isEmpty(), qPrintable(f.panel->uploadErrorMessage()));
        QCOMPARE(f.badgeOf("DJI_0001.MP4"), f.loc->badgeSynced());

        // What the dashboard showed while the bytes flowed: between the first and the last byte counts.
        QList<Shown> flowing;
        for (const Shown& s : shown) {
            if (s.bytes > 0 && s.bytes < size)
                flowing.append(s);
        }
        QList<qint64> gaps;
        for (qsizetype i = 1; i < flowing.size(); ++i) {
            QVERIFY2(flowing[i].bytes >= flowing[i - 1].bytes && flowing[i].fileProgress >= flowing[i - 1].fileProgress,
                     qPrintable(QStringLiteral("went back at %1 ms").arg(flowing[i].atMs)));
            gaps.append(flowing[i].atMs - flowing[i - 1].atMs);
        }
        QVERIFY2(flowing.size() >= 8, qPrintable(QStringLiteral("%1 changes while sending").arg(flowing.size())));
        std::sort(gaps.begin(), gaps.end());
        const qint64 medianGap = gaps[gaps.size() / 2];
        // Past half-way the speed has had its time to be measured.
        QList<double> speeds;
        for (const Shown& s : flowing) {
            if (s.fileProgress >= 0.5)
                speeds.append(s.speed);
        }
        QVERIFY(!speeds.isEmpty());
        std::sort(speeds.begin(), speeds.end());
        const double medianSpeed = speeds[speeds.size() / 2];
        qInfo() << "dashboard changes while sending" << flowing.size() << "median gap" << medianGap << "ms, longest"
                << gaps.last() << "ms, speed past half-way" << medianSpeed << "B/s";
        QVERIFY2(medianGap <= 250, qPrintable(QString::number(medianGap)));
        // The speed shown is the link's, give or take a loaded machine.
        QVERIFY2(medianSpeed > 0.4e6 && medianSpeed < 2e6, qPrintable(QString::number(medianSpeed)));
    }

    // With the preference on, an inserted card syncs without a click; a card inserted meanwhile waits for its turn;
    // each run ends with the card's verdict as a notice whose Eject reaches the ejector, which is refused while a
    // run reads from the card.
    void autoSyncOnInsertQueuesCardsAndEjects() {
        EmulatorFixture google;
        QVERIFY(google.start());
        const QString accessToken = google.token();
        const auto token = [accessToken]() -> QCoro::Task<QString> { co_return accessToken; };
        PanelFixture f(true, true, {},
                       UploadAccount{token, token, [] { return QStringLiteral("DJI_Media"); }, [] { return false; }});
        const QString off = f.addCard(QStringLiteral("BEFORE"));
        makeFile(f.mediaPath(off, "DJI_0009.MP4"), 11 * MiB, 'o');
        f.mount(off);
        QVERIFY(!f.panel->isSyncRunning()); // off by default: nothing starts

        f.autoSync = true;
        google.drive().setBandwidthMbps(40);
        const QString first = f.addCard(QStringLiteral("FIRST"));
        makeFile(f.mediaPath(first, "DJI_0001.MP4"), 30 * MiB, 'a');
        const QString second = f.addCard(QStringLiteral("SECOND"));
        makeFile(f.mediaPath(second, "DJI_0002.MP4"), 11 * MiB, 'b');
        QSignalSpy finished(f.panel.get(), &PanelModel::syncFinished);
        f.mount(first);
        QTRY_VERIFY_WITH_TIMEOUT(f.panel->uploadEngine().currentUploadingItemId() ==
                                     std::optional<QString>(f.mediaPath(first, "DJI_0001.MP4")),
                                 20000);
        f.mount(second);
        QVERIFY(f.panel->isSyncRunning());
        QVERIFY(!f.panel->isInUploadRun(f.mediaPath(second, "DJI_0002.MP4"))); // behind the run, not inside it

        f.panel->ejectCard(first);
        QCOMPARE(f.panel->uploadErrorMessage(), f.loc->ejectRefusedWhileReading(QStringLiteral("FIRST")));
        QVERIFY(f.ejected.isEmpty());
        google.drive().setBandwidthMbps(0);

        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(f.notifier.notices.size(), 2, 30000);
        QStringList titles;
        for (const DesktopNotifier::Notice& notice : std::as_const(f.notifier.notices))
            titles << notice.title;
        const QString safe = f.loc->verifySafeToFormat(1);
        QCOMPARE(titles, (QStringList{f.loc->verdictNoticeTitle(QStringLiteral("FIRST"), safe),
                                      f.loc->verdictNoticeTitle(QStringLiteral("SECOND"), safe)}));
        QCOMPARE(f.notifier.notices.first().actions.size(), 2);
        QVERIFY(f.find("DJI_0009.MP4") && !f.panel->isUploaded(f.find("DJI_0009.MP4")->id()));

        // The notice's buttons: Eject reaches the ejector; a failure is worded; Open asks for the panel.
        f.ejectResult = {VolumeEjector::Failure::busy, {}};
        f.notifier.notices.first().onAction(QStringLiteral("eject"));
        QTRY_COMPARE(f.ejected, QStringList{first});
        QTRY_COMPARE(f.panel->uploadErrorMessage(),
                     f.loc->ejectFailureText(VolumeEjector::Failure::busy, QStringLiteral("FIRST"), {}));
        f.ejectResult = {};
        f.notifier.notices.last().onAction(QStringLiteral("eject"));
        QTRY_COMPARE(f.panel->uploadSuccessMessage(), f.loc->ejectDone(QStringLiteral("SECOND")));
        QCOMPARE(f.ejected, (QStringList{first, second}));
        QSignalSpy opened(f.panel.get(), &PanelModel::panelRequested);
        f.notifier.notices.first().onAction(QStringLiteral("open"));
        QCOMPARE(opened.size(), 1);
    }

    void quitWithoutAnUploadIsImmediate() {
        PanelFixture f(true, true);
        QSignalSpy quit(f.panel.get(), &PanelModel::quitRequested);
        f.panel->requestQuit();
        QCOMPARE(quit.size(), 1);
        QVERIFY(!f.panel->showQuitConfirm());
    }

    void endToEndWithACardAndTheEmulator() {
        if (geteuid() != 0)
            QSKIP("mounting a card needs root");
        EmulatorFixture google;
        QVERIFY(google.start());
        DriveEmulator& emulator = google.drive();
        const QString accessToken = google.token();
        const auto token = [accessToken]() -> QCoro::Task<QString> { co_return accessToken; };
        UploadAccount account{token, token, [] { return QStringLiteral("DJI_Media"); }, [] { return false; }};

        QTemporaryDir roots;
        const QString mountPoint = roots.path() + QStringLiteral("/SD_CARD");
        QVERIFY(QDir().mkpath(mountPoint));
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=256m", "tmpfs", mountPoint}) != 0)
            QSKIP("this root may not mount file systems");
        const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {"-l", mountPoint}); });
        const QString folder = mountPoint + QStringLiteral("/DCIM/100MEDIA");
        QVERIFY(QDir().mkpath(folder));
        makeFile(folder + "/DJI_0001.MP4", 11 * MiB, 'a');
        makeFile(folder + "/DJI_0001.LRF", 5000, 'l');
        makeFile(folder + "/DJI_0002.MP4", 12 * MiB, 'b');
        makeFile(folder + "/DJI_0003.MP4", 1 * MiB, 'j'); // junk
        qputenv("TIDEMARK_VOLUME_ROOTS", QFile::encodeName(roots.path()));

        PanelFixture f(true, true, std::make_unique<DeviceDetector>(), account);
        QSignalSpy scans(f.panel.get(), &PanelModel::scanFinished);
        f.panel->panelAppeared();
        QTRY_VERIFY_WITH_TIMEOUT(!f.panel->allScannedItems().isEmpty() && !f.panel->isScanning(), 10000);
        QCOMPARE(names(f.panel->selectedItems()), (QStringList{"DJI_0002.MP4", "DJI_0001.MP4"}));

        // Sync: both reach Drive, show as synced, a notice is posted and the rescan
        // does not select them again.
        QSignalSpy finished(f.panel.get(), &PanelModel::syncFinished);
        f.panel->startSyncSelectedItems();
        QVERIFY(f.panel->uploadEngine().isUploading());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(f.panel->uploadSuccessMessage(),
                 f.loc->syncCompletedToast(2, 0, AppFormatters::formattedBytes(23 * MiB)));
        QCOMPARE(f.notifier.posted,
                 (QList<QPair<QString, QString>>{{"SD_CARD: 2 verified; 1 junk or empty file is not in Drive (1 MB) — "
                                                  "formatting deletes it",
                                                  "2 items imported to Google Drive\nTo eject the card, open "
                                                  "Tidemark from its tray icon."}}));
        QCOMPARE(f.badgeOf("DJI_0001.MP4"), QStringLiteral("✅ Synced"));
        QCOMPARE(f.badgeOf("DJI_0002.MP4"), QStringLiteral("✅ Synced"));
        QVERIFY(f.panel->selectedItems().isEmpty());
        QCOMPARE(f.panel->uploadedItemIds().size(), 2);
        QStringList cloudNames;
        for (const auto& file : emulator.files())
            cloudNames.append(file.name);
        QVERIFY(cloudNames.contains("DJI_0001.MP4") && cloudNames.contains("DJI_0002.MP4"));

        // A slow upload, cancelled: a plain message (the user stopped it; nothing failed), no notice, no rescan.
        makeFile(folder + "/DJI_0004.MP4", 40 * MiB, 'c');
        QVERIFY(f.scan());
        QCOMPARE(names(f.panel->selectedItems()), QStringList{"DJI_0004.MP4"});
        emulator.setBandwidthMbps(40);
        f.panel->startSyncSelectedItems();
        QTRY_VERIFY_WITH_TIMEOUT(f.panel->uploadEngine().currentProgress().has_value() &&
                                     f.badgeOf("DJI_0004.MP4").startsWith("🚀 Uploading"),
                                 20000);
        const int scansBefore = int(scans.size());
        f.panel->cancelUpload();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 60000);
        emulator.setBandwidthMbps(0);
        QVERIFY(f.panel->uploadErrorMessage().isEmpty());
        QCOMPARE(f.panel->uploadSuccessMessage(), f.loc->uploadStopped());
        QCOMPARE(f.notifier.posted.size(), 1);
        QCOMPARE(int(scans.size()), scansBefore);

        // Cancelled before its first chunk, while Drive is slow to list the folder: the cancel message again, no
        // notice, and the saved session is not even asked about.
        emulator.clearRequests();
        emulator.setLatencyMs(1000);
        f.panel->startSyncSelectedItems();
        QVERIFY(f.panel->uploadEngine().isUploading());
        QTest::qWait(200);
        f.panel->cancelUpload();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 60000);
        emulator.setLatencyMs(0);
        QVERIFY(f.panel->uploadErrorMessage().isEmpty());
        QCOMPARE(f.panel->uploadSuccessMessage(), f.loc->uploadStopped());
        QCOMPARE(f.notifier.posted.size(), 1);
        for (const auto& request : emulator.requests())
            QVERIFY2(!request.path.startsWith("/upload"), qPrintable(request.method + " " + request.path));
        // The run's end asked Drive for its free space under that latency: its answer comes before the test ends.
        QTest::qWait(1200);

        // Clean all synced: both files and the proxy go, the freed bytes are
        // reported and the rescan agrees.
        QVERIFY(f.panel->selectedDeletableItems().isEmpty());
        f.panel->requestCleanAllSynced();
        QVERIFY(f.panel->deletionPrompt().showBatchDeleteConfirm());
        const qint64 freed = 23 * MiB + 5000;
        QCOMPARE(f.panel->property("batchDeleteMessage").toString(),
                 f.loc->batchDeleteVerifiedMsg(2, AppFormatters::formattedBytes(23 * MiB)));
        const int scansBeforeClean = int(scans.size());
        f.panel->confirmBatchDelete();
        QTRY_VERIFY_WITH_TIMEOUT(scans.size() > scansBeforeClean, 10000);
        QCOMPARE(f.panel->uploadSuccessMessage(), f.loc->freedSpaceToast(AppFormatters::formattedBytes(freed)));
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{"DJI_0003.MP4", "DJI_0004.MP4"}));
        QCOMPARE(names(f.panel->allScannedItems()), (QStringList{"DJI_0004.MP4", "DJI_0003.MP4"}));
        QVERIFY(f.panel->deleteErrorNotice().isEmpty());

        // What was said of that clean-up is not about a card inserted next.
        QTemporaryDir staging; // filled before it is inserted, as a card is
        QVERIFY(QDir().mkpath(staging.path() + QStringLiteral("/DCIM/100MEDIA")));
        const QString second = roots.path() + QStringLiteral("/SD_SECOND");
        QVERIFY(QDir().mkpath(second));
        QCOMPARE(QProcess::execute("mount", {"--bind", staging.path(), second}), 0);
        const auto unmountSecond = qScopeGuard([&] { QProcess::execute("umount", {"-l", second}); });
        QTRY_COMPARE_WITH_TIMEOUT(f.panel->detector().connectedDevices().size(), 2, 10000);
        QVERIFY(f.panel->uploadSuccessMessage().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPanelModel)
#include "TestPanelModel.moc"
