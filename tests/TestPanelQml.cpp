#include "QmlSetup.h"

#include "account/AuthConfig.h"
#include "account/AuthManager.h"
#include "panel/ChecklistRules.h"
#include "panel/MediaChecklistModel.h"
#include "shell/AppFormatters.h"
#include "shell/LocalizationManager.h"
#include "shell/MediaDeletionHelper.h"
#include "upload/UploadProgressState.h"

#include "support/AwaitTask.h"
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
#include <QTest>

#include <memory>

namespace {

QStringList g_warnings;
QtMessageHandler g_previousHandler = nullptr;

// Any warning while the views load or re-render is a fault of the views.
void failOnWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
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

} // namespace

// Stands in for the panel model the layout binds to: every published value settable, every action recorded.
class PanelFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList connectedDevices MEMBER connectedDevices NOTIFY changed)
    Q_PROPERTY(bool isScanning MEMBER isScanning NOTIFY changed)
    Q_PROPERTY(QVariantMap scanSummaries MEMBER scanSummaries NOTIFY changed)
    Q_PROPERTY(QObject* checklist READ checklistObject CONSTANT)
    Q_PROPERTY(int totalItemCount MEMBER totalItemCount NOTIFY changed)
    Q_PROPERTY(int selectedCount MEMBER selectedCount NOTIFY changed)
    Q_PROPERTY(qint64 selectedSizeBytes MEMBER selectedSizeBytes NOTIFY changed)
    Q_PROPERTY(int selectedDeletableCount MEMBER selectedDeletableCount NOTIFY changed)
    Q_PROPERTY(qint64 selectedDeletableSizeBytes MEMBER selectedDeletableSizeBytes NOTIFY changed)
    Q_PROPERTY(int allUploadedCount MEMBER allUploadedCount NOTIFY changed)
    Q_PROPERTY(qint64 allUploadedSizeBytes MEMBER allUploadedSizeBytes NOTIFY changed)
    Q_PROPERTY(bool isUploading MEMBER isUploading NOTIFY changed)
    Q_PROPERTY(bool isPaused MEMBER isPaused NOTIFY changed)
    Q_PROPERTY(QVariant currentProgress MEMBER currentProgress NOTIFY changed)
    Q_PROPERTY(QString uploadSuccessMessage MEMBER uploadSuccessMessage NOTIFY changed)
    Q_PROPERTY(QString uploadErrorMessage MEMBER uploadErrorMessage NOTIFY changed)
    Q_PROPERTY(QString deleteErrorMessage MEMBER deleteErrorMessage NOTIFY changed)
    Q_PROPERTY(QString targetFolder MEMBER targetFolder NOTIFY changed)
    Q_PROPERTY(int minVideoSizeMB MEMBER minVideoSizeMB NOTIFY changed)
    Q_PROPERTY(QString syncButtonTitle MEMBER syncButtonTitle NOTIFY changed)
    Q_PROPERTY(bool canStartSync MEMBER canStartSync NOTIFY changed)
    Q_PROPERTY(QObject* deletionHelper READ deletionHelperObject CONSTANT)

public:
    explicit PanelFixture(const LocalizationManager& loc) : checklist(loc) {}

    QVariantList connectedDevices;
    bool isScanning = false;
    QVariantMap scanSummaries;
    MediaChecklistModel checklist;
    int totalItemCount = 0;
    int selectedCount = 0;
    qint64 selectedSizeBytes = 0;
    int selectedDeletableCount = 0;
    qint64 selectedDeletableSizeBytes = 0;
    int allUploadedCount = 0;
    qint64 allUploadedSizeBytes = 0;
    bool isUploading = false;
    bool isPaused = false;
    QVariant currentProgress;
    QString uploadSuccessMessage;
    QString uploadErrorMessage;
    QString deleteErrorMessage;
    QString targetFolder = QStringLiteral("DJI_Media");
    int minVideoSizeMB = 10;
    QString syncButtonTitle;
    bool canStartSync = false;
    MediaDeletionHelper deletionHelper;
    QStringList calls;

    QObject* checklistObject() { return &checklist; }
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
    Q_INVOKABLE void requestDeleteSelected() { calls << QStringLiteral("requestDeleteSelected"); }
    Q_INVOKABLE void requestDeleteAllUploaded() { calls << QStringLiteral("requestDeleteAllUploaded"); }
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

    // Fills the fixture as the panel model would: two cards, one item of every badge kind, an upload running.
    void fillTwoCards(PanelFixture& panel, bool withProgress) {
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

        panel.connectedDevices = {QVariant::fromValue(devices[0]), QVariant::fromValue(devices[1])};
        panel.scanSummaries = {{devices[0].id(), QVariantMap{{QStringLiteral("mediaCount"), 4},
                                                             {QStringLiteral("totalSizeBytes"), 2'208'000'000LL}}},
                               {devices[1].id(), QVariantMap{{QStringLiteral("mediaCount"), 4},
                                                             {QStringLiteral("totalSizeBytes"), 1'571'500'000LL}}}};
        panel.totalItemCount = int(items.size());
        panel.selectedCount = int(selected.size());
        panel.selectedSizeBytes = 1'850'000'000LL + 920'000'000 + 310'000'000 + 640'000'000 + 48'000'000 + 2'100'000;
        panel.selectedDeletableCount = 1;
        panel.selectedDeletableSizeBytes = junk.sizeBytes;
        panel.allUploadedCount = 1;
        panel.allUploadedSizeBytes = synced.sizeBytes;
        panel.isUploading = true;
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

    std::unique_ptr<QQuickView> loadPanel(PanelFixture& panel) {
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

    // Saves what the window shows, after the pending renders, as <name>-<language>.png.
    void screenshot(QQuickWindow& window, const QString& name) {
        QCoreApplication::processEvents();
        QTest::qWait(30);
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

    void panelStates_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("zh") << QStringLiteral("zh-Hans");
    }
    // Every state of the panel renders without a warning; each one is kept as a screenshot.
    void panelStates() {
        QFETCH(QString, language);
        loc().setCurrentLanguageId(language);
        PanelFixture panel(loc());
        panel.syncButtonTitle = loc().insertDeviceFirst();
        std::unique_ptr<QQuickView> view = loadPanel(panel);
        QVERIFY2(view, qPrintable(g_warnings.join(QLatin1Char('\n'))));
        QCOMPARE(QSize(int(view->rootObject()->width()), int(view->rootObject()->height())), QSize(440, 645));
        // The dialogs live in the window's overlay, beside the panel's own items.
        QQuickItem* root = view->contentItem();

        // No device: the no-device card, the empty list and the waiting header.
        QVERIFY(findVisibleText(root, loc().noDeviceDetected()));
        QVERIFY(findVisibleText(root, loc().noMediaFound()));
        QVERIFY(findVisibleText(root, loc().waitingConnection()));
        QVERIFY(!findVisibleText(root, loc().scanningDCIM()));
        screenshot(*view, QStringLiteral("panel-no-device"));

        // One card being scanned.
        const ConnectedDevice card = ConnectedDevice::fromMountPath(m_cardA, DJIDeviceType::genericDJI);
        panel.connectedDevices = {QVariant::fromValue(card)};
        panel.isScanning = true;
        panel.publish();
        QVERIFY(findVisibleText(root, loc().scanningDCIM()));
        QVERIFY(findVisibleText(root, loc().storageReadyCount(1)));
        QVERIFY(!findVisibleText(root, loc().noDeviceDetected()));
        screenshot(*view, QStringLiteral("panel-scanning"));

        // Two cards, every badge kind, an upload without a snapshot yet: the idle dashboard stays.
        panel.isScanning = false;
        fillTwoCards(panel, false);
        panel.publish();
        QVERIFY(findVisibleText(root, loc().cancelAll()));
        QVERIFY(findVisibleText(root, loc().cloudTargetFolder()));
        QVERIFY(!findVisibleText(root, loc().videoProgressTitle()));
        screenshot(*view, QStringLiteral("panel-two-cards"));
        QObject* list = view->rootObject()->findChild<QObject*>(QStringLiteral("checklist"));
        QVERIFY(list);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        screenshot(*view, QStringLiteral("panel-two-cards-end"));

        // The snapshot arrives: the dashboard with its four figures.
        fillTwoCards(panel, true);
        panel.publish();
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        QVERIFY(findVisibleText(root, loc().videoProgressTitle()));
        QVERIFY(findVisibleText(root, QStringLiteral("1 / 4")));
        QVERIFY(findVisibleText(root, QStringLiteral("42%")));
        QVERIFY(!findVisibleText(root, loc().cloudTargetFolder()));
        screenshot(*view, QStringLiteral("panel-uploading"));

        // The run ended; the batch clean asks first and the confirmation reaches the model.
        panel.isUploading = false;
        panel.currentProgress = QVariant();
        panel.uploadSuccessMessage = loc().syncCompletedToast(3, 1, AppFormatters::formattedBytes(3'080'000'000));
        panel.syncButtonTitle = loc().startSyncTitle(2, AppFormatters::formattedBytes(50'100'000));
        panel.canStartSync = true;
        panel.publish();
        panel.deletionHelper.requestBatchDelete(
            {mediaItem(m_cardB, QStringLiteral("DJI_20261213_0099_D.JPG"), 9'400'000, 600),
             mediaItem(m_cardB, QStringLiteral("DJI_20261213_0101_D.MP4"), 2'100'000, 630)});
        QVERIFY(panel.deletionHelper.showBatchDeleteConfirm());
        QVERIFY(findVisibleText(root, loc().batchDeleteAction(2)));
        QVERIFY(findVisibleText(root, loc().batchDeleteConfirmMsg(2, AppFormatters::formattedBytes(11'500'000))));
        screenshot(*view, QStringLiteral("panel-batch-delete"));
        QQuickItem* confirm = findVisibleText(root, loc().batchDeleteAction(2));
        QVERIFY(QMetaObject::invokeMethod(confirm, "clicked"));
        QCOMPARE(panel.calls, QStringList{QStringLiteral("confirmBatchDelete")});
        QTRY_VERIFY(!panel.deletionHelper.showBatchDeleteConfirm());
    }

    void preferences_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("zh") << QStringLiteral("zh-Hans");
    }
    // Signed in, then signed out with the credentials kept: the status card follows the account.
    void preferences() {
        QFETCH(QString, language);
        loc().setCurrentLanguageId(language);
        // Each row starts signed in, over an engine that binds to that account store.
        m_engine.reset();
        signIn();
        m_engine = std::make_unique<QQmlEngine>();
        QmlSetup::prepareEngine(*m_engine);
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
};

QTEST_MAIN(TestPanelQml)
#include "TestPanelQml.moc"
