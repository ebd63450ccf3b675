#include "PanelInstance.h"
#include "PreferencesWindowHost.h"
#include "QmlSetup.h"

#include "account/AuthConfig.h"
#include "account/AuthManager.h"
#include "ledger/Ledger.h"
#include "media/DeviceDetector.h"
#include "panel/ChecklistRules.h"
#include "panel/MediaChecklistModel.h"
#include "panel/MenuBarViewModel.h"
#include "platform/Autostart.h"
#include "shell/AppFormatters.h"
#include "shell/LocalizationManager.h"
#include "shell/MediaDeletionHelper.h"
#include "upload/UploadProgressState.h"

#include "support/AwaitTask.h"
#include "support/FakeVolumeSource.h"
#include "support/MemorySecretStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace {

QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

// Any warning while the views load or re-render is a fault of the views.
void failOnWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The offscreen platform says so when asked to raise a window: a limit of the test's display, not a fault.
    const bool platformLimit = message.startsWith(QLatin1String("This plugin does not support"));
    if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) && !platformLimit)
        g_warnings.append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

QString screenshotFolder() {
    return QDir(QStringLiteral(TIDEMARK_BIN_DIR "/../screenshots")).absolutePath();
}

ScannedMediaItem mediaItem(const QString& volume, const QString& name, qint64 size, int minutesAgo,
                           MediaKind kind = MediaKind::video) {
    ScannedMediaItem item;
    item.filename = name;
    item.fileURL = QUrl::fromLocalFile(volume + QStringLiteral("/DCIM/100MEDIA/") + name);
    item.sizeBytes = size;
    item.creationDate = QDateTime(QDate(2026, 12, 14), QTime(18, 30)).addSecs(-60 * minutesAgo);
    item.kind = kind;
    return item;
}

// Holds every thread of the global pool, so that work queued there (a volume scan) waits until it goes.
class PoolHold {
public:
    PoolHold() : m_threads(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < m_threads; ++i)
            QThreadPool::globalInstance()->start([this] {
                m_started.release();
                m_gate.acquire();
            });
        m_started.acquire(m_threads);
    }
    ~PoolHold() { m_gate.release(m_threads); }

private:
    int m_threads;
    QSemaphore m_started;
    QSemaphore m_gate;
};

} // namespace

// Stands in for the panel model where the real one cannot be held still: an upload frozen in mid-run, with a
// current, queued and paused item. It publishes the model's names (checked by fixturePublishesTheModelsNames).
class FrozenUploadPanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList storageCards MEMBER storageCards NOTIFY changed)
    Q_PROPERTY(int connectedDeviceCount MEMBER connectedDeviceCount NOTIFY changed)
    Q_PROPERTY(bool isScanning MEMBER isScanning NOTIFY changed)
    Q_PROPERTY(MediaChecklistModel* checklist READ checklistObject CONSTANT)
    Q_PROPERTY(int totalItemCount MEMBER totalItemCount NOTIFY changed)
    Q_PROPERTY(int selectedCount MEMBER selectedCount NOTIFY changed)
    Q_PROPERTY(qint64 selectedBytes MEMBER selectedBytes NOTIFY changed)
    Q_PROPERTY(int selectedDeletableCount MEMBER selectedDeletableCount NOTIFY changed)
    Q_PROPERTY(qint64 selectedDeletableBytes MEMBER selectedDeletableBytes NOTIFY changed)
    Q_PROPERTY(int uploadedCount MEMBER uploadedCount NOTIFY changed)
    Q_PROPERTY(qint64 uploadedBytes MEMBER uploadedBytes NOTIFY changed)
    Q_PROPERTY(bool isUploading MEMBER isUploading NOTIFY changed)
    Q_PROPERTY(bool isPaused MEMBER isPaused NOTIFY changed)
    Q_PROPERTY(QVariant currentProgress MEMBER currentProgress NOTIFY changed)
    Q_PROPERTY(QString uploadSuccessMessage MEMBER uploadSuccessMessage NOTIFY changed)
    Q_PROPERTY(QString uploadErrorMessage MEMBER uploadErrorMessage NOTIFY changed)
    Q_PROPERTY(QString deleteErrorNotice MEMBER deleteErrorNotice NOTIFY changed)
    Q_PROPERTY(QString targetFolder MEMBER targetFolder NOTIFY changed)
    Q_PROPERTY(int minVideoSizeMB MEMBER minVideoSizeMB NOTIFY changed)
    Q_PROPERTY(QString syncButtonTitle MEMBER syncButtonTitle NOTIFY changed)
    Q_PROPERTY(bool syncButtonEnabled MEMBER syncButtonEnabled NOTIFY changed)
    Q_PROPERTY(bool canRescan MEMBER canRescan NOTIFY changed)
    Q_PROPERTY(QObject* deletionHelper READ deletionHelperObject CONSTANT)

public:
    explicit FrozenUploadPanel(const LocalizationManager& loc) : checklist(loc) {}

    QVariantList storageCards;
    int connectedDeviceCount = 0;
    bool isScanning = false;
    MediaChecklistModel checklist;
    int totalItemCount = 0;
    int selectedCount = 0;
    qint64 selectedBytes = 0;
    int selectedDeletableCount = 0;
    qint64 selectedDeletableBytes = 0;
    int uploadedCount = 0;
    qint64 uploadedBytes = 0;
    bool isUploading = true;
    bool isPaused = false;
    QVariant currentProgress;
    QString uploadSuccessMessage;
    QString uploadErrorMessage;
    QString deleteErrorNotice;
    QString targetFolder = QStringLiteral("DJI_Media");
    int minVideoSizeMB = 10;
    QString syncButtonTitle;
    bool syncButtonEnabled = false;
    bool canRescan = false;
    MediaDeletionHelper deletionHelper;
    QStringList calls;

    MediaChecklistModel* checklistObject() { return &checklist; }
    QObject* deletionHelperObject() { return &deletionHelper; }
    void publish() { Q_EMIT changed(); }

    Q_INVOKABLE void selectAllItems() { calls << QStringLiteral("selectAllItems"); }
    Q_INVOKABLE void deselectAllItems() { calls << QStringLiteral("deselectAllItems"); }
    Q_INVOKABLE void selectOnlyValidNewItems() { calls << QStringLiteral("selectOnlyValidNewItems"); }
    Q_INVOKABLE void selectOnlyUploadedItems() { calls << QStringLiteral("selectOnlyUploadedItems"); }
    Q_INVOKABLE void setItemSelected(const QString& id, bool selected) {
        calls << QStringLiteral("setItemSelected %1 %2").arg(id).arg(selected);
    }
    Q_INVOKABLE void performRowAction(const QString& id) { calls << QStringLiteral("performRowAction ") + id; }
    Q_INVOKABLE void requestCleanSelected() { calls << QStringLiteral("requestCleanSelected"); }
    Q_INVOKABLE void requestCleanAllSynced() { calls << QStringLiteral("requestCleanAllSynced"); }
    Q_INVOKABLE void confirmSingleDelete() { calls << QStringLiteral("confirmSingleDelete"); }
    Q_INVOKABLE void confirmBatchDelete() { calls << QStringLiteral("confirmBatchDelete"); }
    Q_INVOKABLE void startSyncSelectedItems() { calls << QStringLiteral("startSyncSelectedItems"); }
    Q_INVOKABLE void cancelUpload() { calls << QStringLiteral("cancelUpload"); }
    Q_INVOKABLE void pauseUpload() { calls << QStringLiteral("pauseUpload"); }
    Q_INVOKABLE void resumeUpload() { calls << QStringLiteral("resumeUpload"); }
    Q_INVOKABLE void scanDeviceManually() { calls << QStringLiteral("scanDeviceManually"); }
    Q_INVOKABLE void openPreferences() { calls << QStringLiteral("openPreferences"); }

Q_SIGNALS:
    void changed();
};

class TestPanelQml : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<QQmlEngine> m_engine;
    QString m_cardA = QStringLiteral("/media/pilot/SD_CARD");
    QString m_cardB = QStringLiteral("/media/pilot/OsmoPocket3");

    LocalizationManager& loc() { return LocalizationManager::shared(); }

    static QVariantMap storageCard(const ConnectedDevice& device, int itemCount, qint64 totalSizeBytes) {
        const QString upper = device.volumeName.toUpper();
        return {{QStringLiteral("id"), device.id()},
                {QStringLiteral("displayName"), device.displayName()},
                {QStringLiteral("volumeName"), device.volumeName},
                {QStringLiteral("path"), device.id()},
                {QStringLiteral("isExternal"), upper.contains(QLatin1String("SD")) || upper.contains("CARD")},
                {QStringLiteral("hasResult"), true},
                {QStringLiteral("itemCount"), itemCount},
                {QStringLiteral("totalSizeBytes"), totalSizeBytes}};
    }

    // Two cards in mid-upload, one item of every badge kind; with a progress snapshot or still without one.
    void freezeUpload(FrozenUploadPanel& panel, bool withProgress) {
        const QList<ConnectedDevice> devices{ConnectedDevice::fromMountPath(m_cardA, DJIDeviceType::genericDJI),
                                             ConnectedDevice::fromMountPath(m_cardB, DJIDeviceType::pocket3)};
        ScannedMediaItem current = mediaItem(m_cardA, QStringLiteral("DJI_20261214_0001_D.MP4"), 1'850'000'000, 5);
        ScannedMediaItem queued1 = mediaItem(m_cardB, QStringLiteral("DJI_20261214_0002_D.MP4"), 920'000'000, 4);
        ScannedMediaItem queued2 = mediaItem(m_cardA, QStringLiteral("DJI_20261214_0003_D.MP4"), 310'000'000, 3);
        ScannedMediaItem paused = mediaItem(m_cardB, QStringLiteral("DJI_20261214_0004_D.MP4"), 640'000'000, 2);
        ScannedMediaItem pending =
            mediaItem(m_cardA, QStringLiteral("DJI_20261214_0005_D.DNG"), 48'000'000, 1, MediaKind::rawPhoto);
        ScannedMediaItem synced =
            mediaItem(m_cardB, QStringLiteral("DJI_20261213_0099_D.JPG"), 9'400'000, 600, MediaKind::jpegPhoto);
        ScannedMediaItem corrupt = mediaItem(m_cardA, QStringLiteral("DJI_20261213_0100_D.MP4"), 0, 620);
        corrupt.isCorrupt = true;
        ScannedMediaItem junk = mediaItem(m_cardB, QStringLiteral("DJI_20261213_0101_D.MP4"), 2'100'000, 630);
        junk.isJunk = true;
        const QList<ScannedMediaItem> items{current, queued1, queued2, paused, pending, synced, corrupt, junk};

        EngineQueueView engine;
        engine.isUploading = true;
        engine.currentUploadingItemId = current.id();
        engine.queuedItemIds = {queued1.id(), queued2.id()};
        engine.pausedItemIds = {paused.id()};
        engine.currentFileProgress = withProgress ? std::optional<double>(0.424) : std::nullopt;
        const QSet<QString> uploaded{synced.id()};
        const QSet<QString> selected{current.id(), queued1.id(), queued2.id(), paused.id(), pending.id(), junk.id()};

        QList<ChecklistRow> rows;
        for (const ScannedMediaItem& item : ChecklistRules::sortedForPanel(items, uploaded, engine))
            rows.append(ChecklistRules::row(item, selected, uploaded, engine, devices));
        panel.checklist.setRows(rows);

        panel.storageCards = {storageCard(devices[0], 4, 2'208'000'000LL), storageCard(devices[1], 4, 1'571'500'000LL)};
        panel.connectedDeviceCount = 2;
        panel.totalItemCount = int(items.size());
        panel.selectedCount = int(selected.size());
        panel.selectedBytes = 1'850'000'000LL + 920'000'000 + 310'000'000 + 640'000'000 + 48'000'000 + 2'100'000;
        panel.selectedDeletableCount = 1;
        panel.selectedDeletableBytes = junk.sizeBytes;
        panel.uploadedCount = 1;
        panel.uploadedBytes = synced.sizeBytes;
        panel.isUploading = true;
        panel.currentProgress = QVariant();
        if (withProgress) {
            UploadProgressState progress;
            progress.currentFilename = current.filename;
            progress.currentFileIndex = 1;
            progress.totalFiles = 4;
            progress.currentFileProgress = 0.424;
            progress.totalUploadedBytes = 784'400'000;
            progress.totalBytesToUpload = 3'720'000'000;
            progress.overallProgress = 784.4 / 3720.0;
            progress.speedBytesPerSec = 38.6 * 1024 * 1024;
            progress.estimatedSecondsRemaining = 76.0;
            panel.currentProgress = QVariant::fromValue(progress);
        }
    }

    std::unique_ptr<QQuickView> loadPanel(QObject& panel) {
        auto view = std::make_unique<QQuickView>(m_engine.get(), nullptr);
        view->setInitialProperties({{QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(440, 645);
        view->setSource(QmlSetup::menuBarPanelSource());
        if (view->status() != QQuickView::Ready)
            return nullptr;
        view->show();
        return view;
    }

    // Saves what the window shows as <name>-<language>.png; after the pending events unless the state on screen
    // would not survive them.
    void screenshot(QQuickWindow& window, const QString& name, bool settle = true) {
        if (settle) {
            QCoreApplication::processEvents();
            QTest::qWait(30);
        }
        const QImage image = window.grabWindow();
        QVERIFY(!image.isNull());
        const QString language = loc().isEnglish() ? QStringLiteral("en") : QStringLiteral("zh");
        const QString path = screenshotFolder() + QLatin1Char('/') + name + QLatin1Char('-') + language + ".png";
        QVERIFY2(image.save(path), qPrintable(path));
    }

    // A fresh account store, signed in, with an e-mail on file; placeholders shaped like a client, never real ones.
    void signIn() {
        AuthConfig config;
        config.clientId = QStringLiteral("123456789012-exampleclientid.apps.googleusercontent.com");
        config.clientSecret = QStringLiteral("GOCSPX-example-placeholder-secret");
        config.accessToken = QStringLiteral("access-placeholder");
        config.refreshToken = QStringLiteral("refresh-placeholder");
        config.userEmail = QStringLiteral("pilot@example.com");
        QVERIFY(QDir().mkpath(m_env->applicationFolder()));
        QFile file(m_env->applicationFolder() + QStringLiteral("/auth.json"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QStringList& secrets = AuthConfig::secretKeys();
        file.write(config.toJson(QSet<QString>(secrets.begin(), secrets.end())));
        file.close();
        AuthManager::setSharedForTesting(std::make_unique<AuthManager>(std::make_shared<MemorySecretStore>()));
        awaitTask(AuthManager::shared().ready());
        QVERIFY(AuthManager::shared().isAuthenticated());
    }

    // Each language row starts signed in, over an engine that binds to that account store.
    void freshEngine(const QString& language) {
        loc().setCurrentLanguageId(language);
        m_engine.reset();
        signIn();
        m_engine = std::make_unique<QQmlEngine>();
        QmlSetup::prepareEngine(*m_engine);
    }

    QQuickItem* findVisibleText(QQuickItem* root, const QString& text) {
        const QList<QQuickItem*> children = root->childItems();
        for (QQuickItem* child : children) {
            if (child->isVisible() && child->property("text").toString() == text)
                return child;
            if (QQuickItem* found = findVisibleText(child, text))
                return found;
        }
        return nullptr;
    }

    static void click(QQuickItem* control) {
        QVERIFY(control);
        // A label inside a button: the button is the nearest ancestor that can be clicked.
        QQuickItem* item = control;
        while (item && item->metaObject()->indexOfSignal("clicked()") < 0)
            item = item->parentItem();
        QVERIFY(item);
        QVERIFY(item->isEnabled());
        QVERIFY(QMetaObject::invokeMethod(item, "clicked"));
    }

    // A plain folder that the detector takes for a card, with its DCIM tree.
    QString makeCard(const QString& root, const QString& name) {
        const QString volume = root + QLatin1Char('/') + name;
        [&] { QVERIFY(QDir().mkpath(volume + QStringLiteral("/DCIM/100MEDIA"))); }();
        return volume;
    }
    static void makeFile(const QString& path, qint64 size) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size)); // sparse: a card's worth costs nothing
    }

private Q_SLOTS:
    void initTestCase() {
        g_previousHandler = qInstallMessageHandler(failOnWarnings);
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        QVERIFY(QDir().mkpath(screenshotFolder()));
        m_env = std::make_unique<TestEnvironment>();

        signIn();
        m_engine = std::make_unique<QQmlEngine>();
        QmlSetup::prepareEngine(*m_engine);
    }

    void init() { g_warnings.clear(); }
    void cleanup() { QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n')))); }

    void cleanupTestCase() {
        m_engine.reset();
        AuthManager::setSharedForTesting(nullptr);
        qInstallMessageHandler(g_previousHandler);
    }

    // The layout binds only to names the model publishes; the stand-in must not drift from them.
    void fixturePublishesTheModelsNames() {
        const QMetaObject& fixture = FrozenUploadPanel::staticMetaObject;
        const QMetaObject& model = MenuBarViewModel::staticMetaObject;
        for (int i = fixture.propertyOffset(); i < fixture.propertyCount(); ++i) {
            const QMetaProperty property = fixture.property(i);
            const int index = model.indexOfProperty(property.name());
            QVERIFY2(index >= 0, property.name());
            QCOMPARE(model.property(index).metaType(), property.metaType());
        }
        for (int i = fixture.methodOffset(); i < fixture.methodCount(); ++i) {
            const QMetaMethod method = fixture.method(i);
            if (method.methodType() == QMetaMethod::Method)
                QVERIFY2(model.indexOfMethod(method.methodSignature()) >= 0, method.methodSignature().constData());
        }
    }

    void panelStates_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("zh") << QStringLiteral("zh-Hans");
    }
    // The real panel model over plain folders: no device, a scan running, two cards with what a scan finds, and
    // a batch clean-up through its confirmation. Each state renders without a warning and is kept as a screenshot.
    void panelStates() {
        QFETCH(QString, language);
        freshEngine(language);
        TestEnvironment env;
        const QString roots = env.root() + QStringLiteral("/volumes");
        auto source = std::make_unique<FakeVolumeSource>();
        FakeVolumeSource* volumes = source.get();
        MenuBarViewModel::Services services;
        services.detector = std::make_unique<DeviceDetector>(std::move(source));
        services.ledgerFilePath = env.root() + QStringLiteral("/ledger.json");
        MenuBarViewModel panel(std::move(services));

        std::unique_ptr<QQuickView> view = loadPanel(panel);
        QVERIFY2(view, qPrintable(g_warnings.join(QLatin1Char('\n'))));
        QCOMPARE(QSize(int(view->rootObject()->width()), int(view->rootObject()->height())), QSize(440, 645));
        // The dialogs live in the window's overlay, beside the panel's own items.
        QQuickItem* root = view->contentItem();
        QSignalSpy scans(&panel, &MenuBarViewModel::scanFinished);
        panel.panelAppeared();
        QVERIFY(scans.wait(10000));

        // No device: the no-device card, the empty list, the waiting header and a disabled main button.
        QVERIFY(findVisibleText(root, loc().noDeviceDetected()));
        QVERIFY(findVisibleText(root, loc().noMediaFound()));
        QVERIFY(findVisibleText(root, loc().waitingConnection()));
        QVERIFY(!findVisibleText(root, loc().scanningDCIM()));
        QQuickItem* mainButton = findVisibleText(root, loc().insertDeviceFirst());
        QVERIFY(mainButton);
        QVERIFY(!mainButton->isEnabled());
        screenshot(*view, QStringLiteral("panel-no-device"));

        // Two cards: an SD card in a reader and a camera's own storage.
        const QString cardA = makeCard(roots, QStringLiteral("SD_CARD"));
        const QString cardB = makeCard(roots, QStringLiteral("DJI_POCKET3"));
        const QString mediaA = cardA + QStringLiteral("/DCIM/100MEDIA/");
        const QString mediaB = cardB + QStringLiteral("/DCIM/100MEDIA/");
        makeFile(mediaA + QStringLiteral("DJI_20261214183000_0001_D.MP4"), 1'850'000'000); // new
        makeFile(mediaA + QStringLiteral("DJI_20261214182000_0002_D.DNG"), 48'000'000);    // new
        makeFile(mediaA + QStringLiteral("DJI_20261213101500_0003_D.MP4"), 0);             // corrupt
        makeFile(mediaB + QStringLiteral("DJI_20261214175000_0004_D.MP4"), 920'000'000);   // new
        makeFile(mediaB + QStringLiteral("DJI_20261213093000_0005_D.JPG"), 9'400'000);     // synced
        makeFile(mediaB + QStringLiteral("DJI_20261213092000_0006_D.MP4"), 2'100'000);     // junk
        panel.ledger().recordUpload(QStringLiteral("fingerprint-5"), QStringLiteral("DJI_20261213093000_0005_D.JPG"),
                                    9'400'000, QStringLiteral("cloud-5"), QStringLiteral("DJI_Media/2026-12-13"));

        // A scan running with nothing listed yet. Started while the pool is held, it waits for its result from
        // the event loop, so the panel stays in that state until events are processed again.
        {
            PoolHold hold;
            volumes->setVolumes({cardA});
            panel.detector().scanExistingVolumes();
            panel.scanAllConnectedVolumes();
        }
        QVERIFY(panel.isScanning());
        QVERIFY(findVisibleText(root, loc().scanningDCIM()));
        QVERIFY(findVisibleText(root, loc().storageReadyCount(1)));
        QVERIFY(!findVisibleText(root, loc().noDeviceDetected()));
        screenshot(*view, QStringLiteral("panel-scanning"), false);
        QVERIFY(panel.isScanning());
        QTRY_VERIFY_WITH_TIMEOUT(!panel.isScanning() && panel.property("totalItemCount").toInt() == 3, 10000);

        volumes->setVolumes({cardA, cardB});
        panel.detector().scanExistingVolumes();
        QTRY_VERIFY_WITH_TIMEOUT(!panel.isScanning() && panel.property("totalItemCount").toInt() == 6, 10000);
        QVERIFY(findVisibleText(root, loc().storageReadyCount(2)));
        QVERIFY(findVisibleText(root, loc().externalCard()));
        QVERIFY(findVisibleText(root, loc().internalStorage()));
        QTRY_VERIFY(findVisibleText(root, loc().badgePending()));
        QVERIFY(findVisibleText(root, loc().badgeSynced()));
        QVERIFY(findVisibleText(root, loc().cloudTargetFolder()));
        QVERIFY(findVisibleText(root, QStringLiteral("DJI_Media")));
        // The new, usable files are preselected and the main button offers them.
        QVERIFY(findVisibleText(root, loc().startSyncTitle(3, AppFormatters::formattedBytes(2'818'000'000))));
        screenshot(*view, QStringLiteral("panel-two-cards"));
        QObject* list = view->rootObject()->findChild<QObject*>(QStringLiteral("checklist"));
        QVERIFY(list);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(findVisibleText(root, loc().badgeJunk()));
        QVERIFY(findVisibleText(root, loc().badgeCorrupt()));
        screenshot(*view, QStringLiteral("panel-two-cards-end"));
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");

        // Selecting everything offers the red clean-up of what is synced, junk or corrupt; it asks first.
        panel.selectAllItems();
        const QString cleanTitle = loc().deleteSelectedBtn(3);
        click(findVisibleText(root, cleanTitle));
        QVERIFY(panel.deletionHelper().showBatchDeleteConfirm());
        const qint64 cleaned = 9'400'000 + 2'100'000;
        QVERIFY(findVisibleText(root, loc().batchDeleteConfirmMsg(3, AppFormatters::formattedBytes(cleaned))));
        QQuickItem* confirm = findVisibleText(root, loc().batchDeleteAction(3));
        QVERIFY(confirm);
        screenshot(*view, QStringLiteral("panel-batch-delete"));
        click(confirm);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(mediaB + QStringLiteral("DJI_20261213093000_0005_D.JPG")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!panel.isScanning() && panel.property("totalItemCount").toInt() == 3, 10000);
        QVERIFY(!QFile::exists(mediaB + QStringLiteral("DJI_20261213092000_0006_D.MP4")));
        QVERIFY(!QFile::exists(mediaA + QStringLiteral("DJI_20261213101500_0003_D.MP4")));
        QVERIFY(QFile::exists(mediaA + QStringLiteral("DJI_20261214183000_0001_D.MP4")));
        QTRY_VERIFY(findVisibleText(root, loc().freedSpaceToast(AppFormatters::formattedBytes(cleaned))));
        QVERIFY(!panel.deletionHelper().showBatchDeleteConfirm());
        screenshot(*view, QStringLiteral("panel-cleaned"));
    }

    void frozenUpload_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("zh") << QStringLiteral("zh-Hans");
    }
    // Mid-upload: every badge kind in the list, the run controls, then the dashboard once a snapshot arrived.
    void frozenUpload() {
        QFETCH(QString, language);
        loc().setCurrentLanguageId(language);
        FrozenUploadPanel panel(loc());
        freezeUpload(panel, false);
        std::unique_ptr<QQuickView> view = loadPanel(panel);
        QVERIFY2(view, qPrintable(g_warnings.join(QLatin1Char('\n'))));
        QQuickItem* root = view->contentItem();

        // No snapshot yet: the idle dashboard stays.
        QVERIFY(findVisibleText(root, loc().cancelAll()));
        QVERIFY(findVisibleText(root, loc().pauseUpload()));
        QVERIFY(findVisibleText(root, loc().cloudTargetFolder()));
        QVERIFY(!findVisibleText(root, loc().videoProgressTitle()));
        QTRY_VERIFY(findVisibleText(root, loc().badgeUploading() + QStringLiteral(" 0%")));
        screenshot(*view, QStringLiteral("panel-every-badge"));
        QVERIFY(findVisibleText(root, loc().badgeQueued(1)));
        QVERIFY(findVisibleText(root, loc().badgeQueued(2)));
        QObject* list = view->rootObject()->findChild<QObject*>(QStringLiteral("checklist"));
        QVERIFY(list);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(findVisibleText(root, loc().badgeJunk()));
        QVERIFY(findVisibleText(root, loc().badgePaused()));
        QVERIFY(findVisibleText(root, loc().badgeCorrupt()));
        screenshot(*view, QStringLiteral("panel-every-badge-end"));

        // The snapshot arrives: the dashboard with its four figures.
        freezeUpload(panel, true);
        panel.publish();
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        QVERIFY(findVisibleText(root, loc().videoProgressTitle()));
        QVERIFY(findVisibleText(root, QStringLiteral("1 / 4")));
        QVERIFY(findVisibleText(root, QStringLiteral("42%")));
        QVERIFY(findVisibleText(root, loc().sleepProtectionActive()));
        QVERIFY(!findVisibleText(root, loc().cloudTargetFolder()));
        screenshot(*view, QStringLiteral("panel-uploading"));

        // The run controls reach the model.
        click(findVisibleText(root, loc().pauseUpload()));
        click(findVisibleText(root, loc().cancelAll()));
        QCOMPARE(panel.calls, (QStringList{QStringLiteral("pauseUpload"), QStringLiteral("cancelUpload")}));
    }

    // The footer: preferences open one window per panel, raised while open and made anew once closed; quit
    // asks the application to end.
    void footerOpensPreferencesAndQuits() {
        freshEngine(QStringLiteral("en"));
        TestEnvironment env;
        MenuBarViewModel::Services services;
        services.detector = std::make_unique<DeviceDetector>(std::make_unique<FakeVolumeSource>());
        services.ledgerFilePath = env.root() + QStringLiteral("/ledger.json");
        QQuickView view(m_engine.get(), nullptr);
        auto* instance =
            new PanelInstance(m_engine.get(), std::make_unique<MenuBarViewModel>(std::move(services)), &view);
        instance->load(view);
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        QQuickItem* root = view.contentItem();

        QCOMPARE(instance->preferences().window(), nullptr);
        click(findVisibleText(root, loc().preferencesAndAccount()));
        QQuickWindow* first = instance->preferences().window();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->title(), QStringLiteral("Tidemark Preferences"));
        click(findVisibleText(root, loc().preferencesAndAccount()));
        QCOMPARE(instance->preferences().window(), first);
        first->close();
        instance->model().openPreferences();
        QVERIFY(instance->preferences().window());
        QVERIFY(instance->preferences().window()->isVisible());

        QSignalSpy quit(m_engine.get(), &QQmlEngine::quit);
        click(findVisibleText(root, loc().quit()));
        QTRY_COMPARE(quit.count(), 1);
    }

    void preferences_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("zh") << QStringLiteral("zh-Hans");
    }
    // Signed in, then signed out with the credentials kept: the status card follows the account.
    void preferences() {
        QFETCH(QString, language);
        freshEngine(language);
        AuthManager& auth = AuthManager::shared();
        QQmlComponent component(m_engine.get(), QmlSetup::preferencesWindowSource());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(object.get());
        QVERIFY(window);
        QCOMPARE(window->size(), QSize(480, 460));
        QCOMPARE(window->title(), QStringLiteral("Tidemark ") + loc().preferencesTitle());
        window->show();
        QQuickItem* content = window->contentItem();

        QVERIFY(findVisibleText(content, loc().connectedGoogleDrive()));
        QVERIFY(findVisibleText(content, loc().signOut()));
        QVERIFY(findVisibleText(content, loc().currentAccountLabel(QStringLiteral("pilot@example.com"))));
        QVERIFY(findVisibleText(content, auth.getClientId().value()));
        QVERIFY(findVisibleText(content, loc().saveToKeychain()));
        screenshot(*window, QStringLiteral("preferences-signed-in"));
        window->resize(480, 760);
        screenshot(*window, QStringLiteral("preferences-signed-in-full"));
        window->resize(480, 460);

        auth.signOut();
        QVERIFY(findVisibleText(content, loc().notAuthorizedGoogleDrive()));
        QQuickItem* signIn = findVisibleText(content, loc().signInGoogle());
        QVERIFY(signIn);
        QVERIFY(signIn->isEnabled());
        QVERIFY(findVisibleText(content, auth.getClientId().value()));
        screenshot(*window, QStringLiteral("preferences-signed-out"));
        window->resize(480, 760);
        screenshot(*window, QStringLiteral("preferences-signed-out-full"));
    }

    void preferencesStartAtLogin_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("zh") << QStringLiteral("zh-Hans");
    }
    // The start-at-login switch writes and removes the autostart entry; the line under it says where the secrets live.
    void preferencesStartAtLogin() {
        QFETCH(QString, language);
        freshEngine(language);
        QVERIFY(Autostart::setEnabled(false));
        QQmlComponent component(m_engine.get(), QmlSetup::preferencesWindowSource());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(object.get());
        QVERIFY(window);
        window->show();
        QQuickItem* content = window->contentItem();

        QQuickItem* toggle = findVisibleText(content, loc().startAtLogin());
        QVERIFY(toggle);
        QVERIFY(!toggle->property("checked").toBool());
        QVERIFY(findVisibleText(content, loc().secretsInKeyring()));
        QVERIFY(QMetaObject::invokeMethod(toggle, "toggle"));
        QVERIFY(QMetaObject::invokeMethod(toggle, "toggled"));
        QTRY_VERIFY(Autostart::isEnabled());
        QVERIFY(toggle->property("checked").toBool());
        QTest::qWait(400); // the switch's handle slides over
        screenshot(*window, QStringLiteral("preferences-start-at-login"));

        QVERIFY(QMetaObject::invokeMethod(toggle, "toggle"));
        QVERIFY(QMetaObject::invokeMethod(toggle, "toggled"));
        QTRY_VERIFY(!Autostart::isEnabled());
        QVERIFY(!toggle->property("checked").toBool());
    }
};

QTEST_MAIN(TestPanelQml)
#include "TestPanelQml.moc"
