/*
 * Tests the panel's QML views in a software-rendered window, state by state. Some tests run them
 * over the real PanelModel reading plain folders; others use FrozenUploadPanel, a PanelModel
 * subclass whose published fields the tests set directly and whose invokable methods only record
 * their names in calls. freezeUpload and settleIdle fill that subclass through ChecklistRules, the
 * same rules the model uses for its rows, and loadPanel hands it to a 440 x 645 view as its panel
 * property. The tree walkers in the anonymous namespace then judge what is on screen: which texts
 * show and in what order, whether every control fits inside the panel, and whether controls have
 * accessible names and actions. A message handler installed in initTestCase gathers warnings, and
 * cleanup fails any test function that produced one. Each checked state is saved as a screenshot
 * named by state and language.
 */
#include "Appearance.h"
#include "PanelInstance.h"
#include "PreferencesWindowHost.h"
#include "QmlSetup.h"

#include "account/AuthManager.h"
#include "ledger/Ledger.h"
#include "media/DeviceDetector.h"
#include "panel/ChecklistRules.h"
#include "panel/DeletionPrompt.h"
#include "panel/MediaChecklistModel.h"
#include "panel/PanelModel.h"
#include "platform/Autostart.h"
#include "texts/AppFormatters.h"
#include "texts/LocalizationManager.h"
#include "upload/UploadProgressState.h"

#include "support/AwaitTask.h"
#include "support/EmulatorFixture.h"
#include "support/FakeVolumeSource.h"
#include "support/ScreenshotScheme.h"
#include "support/SignedInAccount.h"
#include "support/TestEnvironment.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace {

// Warnings gathered since the last init(); cleanup() fails the running test function when any are
// left, printing all of them.
QStringList g_warnings;
// The handler that was active before failOnWarnings; every message is passed on to it so the usual
// output still appears, and cleanupTestCase puts it back.
QtMessageHandler g_previousHandler = nullptr;

// Any warning while the views load or re-render is a fault of the views.
void failOnWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The offscreen platform says so when asked to raise a window: a limit of the test's display, not a fault.
    const bool platformLimit = message.startsWith(QLatin1String("This plugin does not support"));
    // Debug and info messages pass through unrecorded; warnings, criticals and fatals are kept
    // unless they are the offscreen platform's note about raising windows.
    if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) && !platformLimit)
        g_warnings.append(message);
    // Chaining happens for every message, recorded or not, so nothing disappears from the log.
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Absolute path of a screenshots folder one level above the folder named by the compile-time
// macro; initTestCase creates it and screenshot() writes into it.
QString screenshotFolder() {
    return QDir(QStringLiteral(TIDEMARK_BIN_DIR "/../screenshots")).absolutePath();
}

// Builds an item the way a scan reports one: its URL is the volume's DCIM/100MEDIA folder plus the
// name, its size is as given, and its creation time is a fixed moment minus minutesAgo minutes, so
// a larger value means an older file. kind defaults to video.
ScannedMediaItem mediaItem(const QString& volume, const QString& name, qint64 size, int minutesAgo,
                           MediaKind kind = MediaKind::video) {
    ScannedMediaItem item;
    item.filename = name;
    item.fileURL = QUrl::fromLocalFile(volume + QStringLiteral("/DCIM/100MEDIA/") + name);
    item.sizeBytes = size;
    // The reference moment is fixed rather than read from the clock, so every run builds identical
    // items; minutesAgo 5 gives addSecs(-300), and 600 gives ten hours earlier.
    item.creationDate = QDateTime(QDate(2026, 12, 14), QTime(18, 30)).addSecs(-60 * minutesAgo);
    item.kind = kind;
    return item;
}

// Holds every thread of the global pool, so that work queued there (a volume scan) waits until it goes.
class PoolHold {
public:
    // Sized to the pool's maxThreadCount at construction. Each task started below takes one thread
    // and blocks on m_gate, so nothing else queued on the global pool can run until the hold is
    // destroyed.
    PoolHold() : m_threads(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < m_threads; ++i)
            QThreadPool::globalInstance()->start([this] {
                m_started.release();
                m_gate.acquire();
            });
        // Waits until every blocking task is really running; otherwise work queued right after
        // could still take a thread the blockers had not yet claimed.
        m_started.acquire(m_threads);
    }
    // Opens the gate for all tasks at once. They return and free their threads, so work queued
    // meanwhile starts; the destructor does not wait for that work.
    ~PoolHold() { m_gate.release(m_threads); }

private:
    int m_threads;
    // Released once by each task as it starts; the constructor takes all of them back before
    // returning.
    QSemaphore m_started;
    // Starts closed; every task waits here until the destructor releases one permit per thread.
    QSemaphore m_gate;
};

// inherits() walks the meta-object chain, so subclasses of QQuickText are counted as text too.
bool isTextItem(const QQuickItem* item) {
    return item->inherits("QQuickText");
}

// What an item paints, in scene coordinates: a text wider or taller than its box (neither elided nor wrapped)
// counts whole.
QRectF paintedSceneRect(QQuickItem* item) {
    QRectF local = item->boundingRect();
    // A text whose content overflows its box is measured by its content, placed by its effective
    // alignment. Example: width 30 and contentWidth 200 give an excess of 170; right-aligned, left
    // becomes -170 and the width 200, spanning -170 to 30; centred, it spans -85 to 115; otherwise
    // 0 to 200.
    if (isTextItem(item)) {
        const qreal contentWidth = item->property("contentWidth").toReal();
        const qreal contentHeight = item->property("contentHeight").toReal();
        if (contentWidth > local.width()) {
            const int align = item->property("effectiveHorizontalAlignment").toInt();
            const qreal excess = contentWidth - local.width();
            local.setLeft(align == Qt::AlignRight ? -excess : (align == Qt::AlignHCenter ? -excess / 2 : 0));
            local.setWidth(contentWidth);
        }
        // Overflowing height grows only downwards from the top of the box.
        if (contentHeight > local.height())
            local.setHeight(contentHeight);
    }
    // Mapping through every ancestor's transform makes the result comparable with the panel
    // rectangle, which starts at the scene origin.
    return item->mapRectToScene(local);
}

// Items without an accessible interface report NoRole, which isControl treats as not a control by
// role.
QAccessible::Role accessibleRole(QQuickItem* item) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    return accessible ? accessible->role() : QAccessible::NoRole;
}

// Texts count only when they show something, so empty labels are never reported. Buttons count by
// class even if they publish no role. Any other item counts when its accessible role is neither
// NoRole nor Client.
bool isControl(QQuickItem* item) {
    if (isTextItem(item))
        return !item->property("text").toString().isEmpty();
    if (item->inherits("QQuickAbstractButton"))
        return true;
    const QAccessible::Role role = accessibleRole(item);
    return role != QAccessible::NoRole && role != QAccessible::Client;
}

// Formats a failure line: the class name, the accessible name or else the text property in quotes,
// then x, y, width and height of the given rectangle.
QString describe(QQuickItem* item, const QRectF& rect) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
    return QStringLiteral("%1 \"%2\" at (%3, %4) %5 x %6")
        .arg(QString::fromLatin1(item->metaObject()->className()),
             name.isEmpty() ? item->property("text").toString() : name)
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// Every visible control (a text, a button, anything with an accessible role) that lies, wholly or in part, outside
// the panel's area. Parts hidden by a clipping ancestor (the scrolled list) do not count.
void collectOutside(QQuickItem* item, const QRectF& panel, QRectF visibleArea, QStringList& outside) {
    // Hidden or fully transparent items end the walk for their whole subtree; opacity is judged
    // per item, so children of a half-transparent parent are still checked.
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    // visibleArea is a copy per call, so a clipping item narrows it only for its own subtree while
    // its siblings keep the wider area.
    if (item->clip())
        visibleArea &= item->mapRectToScene(item->boundingRect());
    // An empty area means nothing below can show, such as a button scrolled far out of a clipped
    // list.
    if (visibleArea.isEmpty())
        return;
    if (isControl(item)) {
        const QRectF painted = paintedSceneRect(item);
        // Only the part left by the clipping ancestors is judged; a row half scrolled out of the
        // list counts with its visible half only.
        const QRectF shown = painted & visibleArea;
        // Half a pixel of slack on each side lets fractional edges sit on the panel border without
        // being reported.
        constexpr qreal tolerance = 0.5;
        // A control is reported when any visible part of it lies beyond the panel's edges by more
        // than the slack; the description uses the shown part, not the whole control.
        if (!shown.isEmpty() && !panel.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(shown))
            outside.append(describe(item, shown));
    }
    // Children are walked whether or not this item is a control, so buttons inside layouts and
    // delegates are reached.
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        collectOutside(child, panel, visibleArea, outside);
}

// The panel is the rectangle from the scene origin to panelSize. The walk starts at the window's
// content item with an area two million pixels wide each way, so only clipping items inside the
// tree limit what counts. One description per offending control comes back; an empty list means
// everything fits.
QStringList controlsOutside(QQuickWindow& window, const QSizeF& panelSize) {
    QStringList outside;
    const QRectF panel(QPointF(0, 0), panelSize);
    collectOutside(window.contentItem(), panel, QRectF(-1e6, -1e6, 2e6, 2e6), outside);
    return outside;
}

// Every visible button, check box or other control a user acts on that has no accessible name or does not answer
// its accessibility action.
void collectNameless(QQuickItem* item, QStringList& problems) {
    // Only visibility prunes this walk; opacity plays no part here.
    if (!item->isVisible())
        return;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    if (accessible) {
        const QAccessible::Role role = accessible->role();
        // The roles a user acts on. A name made only of spaces trims to empty and is reported like
        // a missing one.
        const bool actionable = role == QAccessible::Button || role == QAccessible::CheckBox ||
                                role == QAccessible::RadioButton || role == QAccessible::ComboBox ||
                                role == QAccessible::EditableText || role == QAccessible::ProgressBar;
        if (actionable && accessible->text(QAccessible::Name).trimmed().isEmpty())
            problems.append(QStringLiteral("no name: ") + describe(item, item->mapRectToScene(item->boundingRect())));
        // Buttons and check boxes must also answer the press or the toggle action; an item with no
        // action interface has no action names and is reported.
        if (role == QAccessible::Button || role == QAccessible::CheckBox) {
            QAccessibleActionInterface* actions = accessible->actionInterface();
            const QStringList names = actions ? actions->actionNames() : QStringList();
            if (!names.contains(QAccessibleActionInterface::pressAction()) &&
                !names.contains(QAccessibleActionInterface::toggleAction()))
                problems.append(QStringLiteral("no press action: ") + accessible->text(QAccessible::Name));
        }
    }
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        collectNameless(child, problems);
}

// The texts on screen, in the order of the item tree.
void collectTexts(QQuickItem* item, QStringList& texts) {
    // Walks depth-first, parent before children, so the list follows item tree order and two such
    // lists compare in order as well as content.
    if (!item->isVisible())
        return;
    // Empty texts are left out, so views differing only in empty labels still compare equal.
    if (isTextItem(item) && !item->property("text").toString().isEmpty())
        texts.append(item->property("text").toString());
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        collectTexts(child, texts);
}

} // namespace

// Stands in for the panel model where the real one cannot be held still: an upload frozen in mid-run, with a
// current, queued and paused item. A panel model over no device and no Drive (the views take only that type) whose
// names the view reads it publishes anew (checked by fixturePublishesTheModelsNames).
class FrozenUploadPanel : public PanelModel {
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
    Q_PROPERTY(QString deletionCheckText MEMBER deletionCheckText NOTIFY changed)
    Q_PROPERTY(QString targetFolder MEMBER targetFolder NOTIFY changed)
    Q_PROPERTY(int minVideoSizeMB MEMBER minVideoSizeMB NOTIFY changed)
    Q_PROPERTY(QString syncButtonTitle MEMBER syncButtonTitle NOTIFY changed)
    Q_PROPERTY(bool syncButtonEnabled MEMBER syncButtonEnabled NOTIFY changed)
    Q_PROPERTY(bool canRescan MEMBER canRescan NOTIFY changed)
    Q_PROPERTY(bool isWaitingForDrive MEMBER isWaitingForDrive NOTIFY changed)
    Q_PROPERTY(int retryInSeconds MEMBER retryInSeconds NOTIFY changed)
    Q_PROPERTY(QString driveSpaceMessage MEMBER driveSpaceMessage NOTIFY changed)
    Q_PROPERTY(QObject* deletionHelper READ deletionHelperObject CONSTANT)
    Q_PROPERTY(bool showQuitConfirm MEMBER showQuitConfirm NOTIFY showQuitConfirmChanged)

public:
    // The base model gets only a detector over a FakeVolumeSource with no volumes set: no ledger
    // path and no upload account. The checklist is built over the localization manager passed in.
    explicit FrozenUploadPanel(const LocalizationManager& loc) : PanelModel(noDevices()), checklist(loc) {}

    // One QVariantMap per card, as storageCard() builds them; the views read keys such as id,
    // displayName, hasResult and canVerify, and in the verify states also verifying,
    // verifyProgress, verifyText and verifySafe.
    QVariantList storageCards;
    int connectedDeviceCount = 0;
    bool isScanning = false;
    // Exposed as a CONSTANT property pointing at this member, so the view keeps the same list
    // model object for the panel's life and rows are changed through setRows().
    MediaChecklistModel checklist;
    int totalItemCount = 0;
    int selectedCount = 0;
    qint64 selectedBytes = 0;
    int selectedDeletableCount = 0;
    qint64 selectedDeletableBytes = 0;
    int uploadedCount = 0;
    qint64 uploadedBytes = 0;
    // Starts true; settleIdle sets it false for the idle states, freezeUpload sets it true again.
    bool isUploading = true;
    bool isPaused = false;
    // An empty QVariant while no snapshot exists, otherwise an UploadProgressState; frozenUpload
    // checks that the progress dashboard appears only once a snapshot is set.
    QVariant currentProgress;
    QString uploadSuccessMessage;
    QString uploadErrorMessage;
    QString deleteErrorNotice;
    QString deletionCheckText;
    // The same folder name the upload account in panelStates returns and the views show as the
    // cloud target.
    QString targetFolder = QStringLiteral("DJI_Media");
    int minVideoSizeMB = 10;
    QString syncButtonTitle;
    bool syncButtonEnabled = false;
    bool canRescan = false;
    bool isWaitingForDrive = false;
    int retryInSeconds = 0;
    QString driveSpaceMessage;
    // Has its own notify signal, so a test can raise the quit confirmation by emitting
    // showQuitConfirmChanged without publishing every other field.
    bool showQuitConfirm = false;
    // Tests call requestBatchDelete() on it directly to raise the batch confirmation, and read
    // showBatchDeleteConfirm() to see it close.
    DeletionPrompt deletionHelper;
    // Every invokable called on this object appends its name and arguments here in call order;
    // tests compare it exactly or count entries to prove a view routed a press once.
    QStringList calls;

    // Services with just a detector; the FakeVolumeSource is owned by the detector, which the base
    // model takes over.
    static Services noDevices() {
        Services services;
        services.detector = std::make_unique<DeviceDetector>(std::make_unique<FakeVolumeSource>());
        return services;
    }
    MediaChecklistModel* checklistObject() { return &checklist; }
    QObject* deletionHelperObject() { return &deletionHelper; }
    // All MEMBER properties share the changed signal, so fields written after a view binds stay
    // unseen until this is called; a view created after the writes reads the fields directly.
    void publish() { Q_EMIT changed(); }

    // The invokables only record; they change no field, so the views keep showing what the fields
    // say after any press.
    Q_INVOKABLE void selectAllItems() { calls << QStringLiteral("selectAllItems"); }
    Q_INVOKABLE void deselectAllItems() { calls << QStringLiteral("deselectAllItems"); }
    Q_INVOKABLE void selectOnlyValidNewItems() { calls << QStringLiteral("selectOnlyValidNewItems"); }
    Q_INVOKABLE void selectOnlyUploadedItems() { calls << QStringLiteral("selectOnlyUploadedItems"); }
    // QString::arg takes the bool as an integer, so a press that selects a row records
    // "setItemSelected <id> 1".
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
    Q_INVOKABLE void requestQuit() { calls << QStringLiteral("requestQuit"); }
    Q_INVOKABLE void confirmQuit() { calls << QStringLiteral("confirmQuit"); }
    Q_INVOKABLE void verifyCard(const QString& id) { calls << QStringLiteral("verifyCard ") + id; }

Q_SIGNALS:
    // The single notify signal for every MEMBER property here except showQuitConfirm.
    void changed();
    void showQuitConfirmChanged();
};

class TestPanelQml : public QObject {
    Q_OBJECT

private:
    // Controls the desktop's light or dark scheme for the run; it must report ready in
    // initTestCase before any view reads the scheme.
    std::unique_ptr<ScreenshotScheme> m_scheme;
    // The run-wide environment; signIn() writes the account store into its application folder.
    std::unique_ptr<TestEnvironment> m_env;
    // Prepared by QmlSetup after signIn(), so its views bind to that account store; freshEngine
    // and the lambda in accountAndDriveLimits replace it together with the account.
    std::unique_ptr<QQmlEngine> m_engine;
    // Mount paths used only as card identities in freezeUpload; no folder is created for them.
    QString m_cardA = QStringLiteral("/media/pilot/SD_CARD");
    QString m_cardB = QStringLiteral("/media/pilot/OsmoPocket3");

    // The shared localization manager: setting its language changes both what the views show and
    // every expected string the tests build.
    LocalizationManager& loc() { return LocalizationManager::shared(); }

    // Builds one card map. isExternal is set when the upper-cased volume name contains SD or CARD,
    // so SD_CARD is external while the other volume names used here contain neither. path repeats
    // the id, and canVerify is on only when the card has items.
    static QVariantMap storageCard(const ConnectedDevice& device, int itemCount, qint64 totalSizeBytes) {
        const QString upper = device.volumeName.toUpper();
        return {{QStringLiteral("id"), device.id()},
                {QStringLiteral("displayName"), device.displayName()},
                {QStringLiteral("volumeName"), device.volumeName},
                {QStringLiteral("path"), device.id()},
                {QStringLiteral("isExternal"), upper.contains(QLatin1String("SD")) || upper.contains("CARD")},
                {QStringLiteral("hasResult"), true},
                {QStringLiteral("itemCount"), itemCount},
                {QStringLiteral("totalSizeBytes"), totalSizeBytes},
                {QStringLiteral("canVerify"), itemCount > 0}};
    }

    // Two cards in mid-upload, one item of every badge kind; with a progress snapshot or still without one.
    void freezeUpload(FrozenUploadPanel& panel, bool withProgress, bool runPaused = false) {
        // Both cards are identities from mount paths; the eight items below split four and four
        // between them.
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
        // A zero-byte item marked corrupt and the junk item after it give the two badges checked
        // at the end of the list.
        ScannedMediaItem corrupt = mediaItem(m_cardA, QStringLiteral("DJI_20261213_0100_D.MP4"), 0, 620);
        corrupt.isCorrupt = true;
        ScannedMediaItem junk = mediaItem(m_cardB, QStringLiteral("DJI_20261213_0101_D.MP4"), 2'100'000, 630);
        junk.isJunk = true;
        const QList<ScannedMediaItem> items{current, queued1, queued2, paused, pending, synced, corrupt, junk};

        // The queue as ChecklistRules reads it: one current item, two queued in order, one paused
        // item; the run as a whole is paused only when runPaused is set.
        EngineQueueView engine;
        engine.isUploading = true;
        engine.isPaused = runPaused;
        engine.currentUploadingItemId = current.id();
        engine.queuedItemIds = {queued1.id(), queued2.id()};
        engine.pausedItemIds = {paused.id()};
        // Without a snapshot the current file has no fraction yet; frozenUpload expects its badge
        // to read the uploading text followed by 0%.
        engine.currentFileProgress = withProgress ? std::optional<double>(0.424) : std::nullopt;
        const QSet<QString> uploaded{synced.id()};
        // Six of the eight items are selected: all but the synced and the corrupt ones.
        const QSet<QString> selected{current.id(), queued1.id(), queued2.id(), paused.id(), pending.id(), junk.id()};

        QList<ChecklistRow> rows;
        // Rows are made in the order sortedForPanel returns, by the same rules the real model
        // applies, so badges and order match a real run with this queue.
        for (const ScannedMediaItem& item : ChecklistRules::sortedForPanel(items, uploaded, engine))
            rows.append(ChecklistRules::row(item, selected, uploaded, engine, devices));
        panel.checklist.setRows(rows);

        // Per-card totals: 1,850,000,000 + 310,000,000 + 48,000,000 + 0 = 2,208,000,000 bytes on
        // the first card, and 920,000,000 + 640,000,000 + 9,400,000 + 2,100,000 = 1,571,500,000 on
        // the second.
        panel.storageCards = {storageCard(devices[0], 4, 2'208'000'000LL), storageCard(devices[1], 4, 1'571'500'000LL)};
        // QVariant holds the map by value, so each map is copied out, changed and written back.
        for (QVariant& card : panel.storageCards) { // no check while an upload runs
            QVariantMap map = card.toMap();
            map.insert(QStringLiteral("canVerify"), false);
            card = map;
        }
        panel.connectedDeviceCount = 2;
        panel.totalItemCount = int(items.size());
        panel.selectedCount = int(selected.size());
        // The six selected sizes summed: 3,770,100,000 bytes.
        panel.selectedBytes = 1'850'000'000LL + 920'000'000 + 310'000'000 + 640'000'000 + 48'000'000 + 2'100'000;
        // Only the junk item is both selected and deletable.
        panel.selectedDeletableCount = 1;
        panel.selectedDeletableBytes = junk.sizeBytes;
        panel.uploadedCount = 1;
        panel.uploadedBytes = synced.sizeBytes;
        // panel.isPaused is left alone here; a caller that freezes a paused run sets it itself.
        panel.isUploading = true;
        // Cleared first, so a call without progress also removes a snapshot left by an earlier
        // call on the same panel.
        panel.currentProgress = QVariant();
        if (withProgress) {
            UploadProgressState progress;
            progress.currentFilename = current.filename;
            progress.currentFileIndex = 1;
            // The run counts the four videos: 1,850,000,000 + 920,000,000 + 310,000,000 +
            // 640,000,000 = 3,720,000,000 bytes to upload, the raw photo and the junk item not
            // among them.
            progress.totalFiles = 4;
            // 0.424 shows as 42% on the dashboard, the figure frozenUpload looks for.
            progress.currentFileProgress = 0.424;
            // 42.4% of the current 1,850,000,000-byte file is 784,400,000 bytes; overall progress
            // is then 784.4 / 3720, about 0.211.
            progress.totalUploadedBytes = 784'400'000;
            progress.totalBytesToUpload = 3'720'000'000;
            progress.overallProgress = 784.4 / 3720.0;
            // 38.6 MiB per second; the uploading fit check expects its formatted speed on screen
            // and the paused one expects it absent.
            progress.speedBytesPerSec = 38.6 * 1024 * 1024;
            // 76 seconds left; the paused fit check expects the formatted time to be hidden.
            progress.estimatedSecondsRemaining = 76.0;
            panel.currentProgress = QVariant::fromValue(progress);
        }
    }

    // Nothing running: one card (or two, with the long names of two cards of one camera) with a pending, a
    // synced and a junk item.
    void settleIdle(FrozenUploadPanel& panel, bool twoCards) {
        // The SD card is always present; the camera's own volume joins only for twoCards, and the
        // synced and junk items are placed on devices.last(), so they move to it.
        const ConnectedDevice sd =
            ConnectedDevice::fromMountPath(QStringLiteral("/media/pilot/SD_CARD"), DJIDeviceType::pocket3);
        const ConnectedDevice internal =
            ConnectedDevice::fromMountPath(QStringLiteral("/media/pilot/DJI_POCKET3"), DJIDeviceType::pocket3);
        QList<ConnectedDevice> devices{sd};
        if (twoCards)
            devices.append(internal);
        ScannedMediaItem pending =
            mediaItem(sd.id(), QStringLiteral("DJI_20261214183000_0001_D.MP4"), 1'850'000'000, 5);
        ScannedMediaItem synced = mediaItem(devices.last().id(), QStringLiteral("DJI_20261213093000_0005_D.JPG"),
                                            9'400'000, 600, MediaKind::jpegPhoto);
        ScannedMediaItem junk =
            mediaItem(devices.last().id(), QStringLiteral("DJI_20261213092000_0006_D.MP4"), 2'100'000, 630);
        junk.isJunk = true;
        const QList<ScannedMediaItem> items{pending, synced, junk};
        // A default EngineQueueView: nothing uploading, queued or paused.
        const EngineQueueView engine;
        const QSet<QString> uploaded{synced.id()};
        const QSet<QString> selected{pending.id()};
        QList<ChecklistRow> rows;
        for (const ScannedMediaItem& item : ChecklistRules::sortedForPanel(items, uploaded, engine))
            rows.append(ChecklistRules::row(item, selected, uploaded, engine, devices));
        panel.checklist.setRows(rows);
        // One card holds 1,850,000,000 + 9,400,000 + 2,100,000 = 1,861,500,000 bytes in 3 items;
        // with two cards the first keeps only the pending file and the second holds 11,500,000
        // bytes in 2.
        panel.storageCards = {storageCard(sd, twoCards ? 1 : 3, twoCards ? 1'850'000'000 : 1'861'500'000)};
        if (twoCards)
            panel.storageCards.append(storageCard(internal, 2, 11'500'000));
        panel.connectedDeviceCount = int(devices.size());
        panel.isScanning = false;
        panel.totalItemCount = int(items.size());
        panel.selectedCount = 1;
        panel.selectedBytes = pending.sizeBytes;
        panel.selectedDeletableCount = 0;
        panel.selectedDeletableBytes = 0;
        panel.uploadedCount = 1;
        panel.uploadedBytes = synced.sizeBytes;
        panel.isUploading = false;
        panel.isPaused = false;
        panel.currentProgress = QVariant();
        // The main button's title worded as the model would word it for one selected item of the
        // pending file's size.
        panel.syncButtonTitle = loc().startSyncTitle(1, AppFormatters::formattedBytes(pending.sizeBytes));
        panel.syncButtonEnabled = true;
        panel.canRescan = true;
    }

    // Two cards, nothing running, the selected junk file offered for clean-up.
    std::unique_ptr<QQuickView> loadIdleWithCleanUp(FrozenUploadPanel& panel) {
        settleIdle(panel, true);
        // Set directly rather than derived from the selection, so the clean-up button offers one
        // item of the junk file's 2,100,000 bytes.
        panel.selectedDeletableCount = 1;
        panel.selectedDeletableBytes = 2'100'000;
        return loadPanel(panel);
    }

    std::unique_ptr<QQuickView> loadPanel(QObject& panel) {
        // Every view shares m_engine and so the account store it was prepared with.
        auto view = std::make_unique<QQuickView>(m_engine.get(), nullptr);
        // The panel goes in as an initial property, set before the source loads, so the root
        // object has it from creation; the caller keeps ownership.
        view->setInitialProperties({{QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        // 440 x 645 is the size every fit check measures against; the root object follows the
        // view's size.
        view->resize(440, 645);
        view->setSource(QmlSetup::menuBarPanelSource());
        // A failed load returns nullptr instead of failing here; callers then report the warnings
        // collected during loading.
        if (view->status() != QQuickView::Ready)
            return nullptr;
        view->show();
        return view;
    }

    // Saves what the window shows as <name>-<language>.png; after the pending events unless the state on screen
    // would not survive them.
    void screenshot(QQuickWindow& window, const QString& name, bool settle = true) {
        // Settling runs pending events and waits 30 ms so bindings and layout catch up; the
        // scanning screenshot skips it, because running events would deliver the scan result and
        // end the state being shown.
        if (settle) {
            QCoreApplication::processEvents();
            QTest::qWait(30);
        }
        const QImage image = window.grabWindow();
        QVERIFY(!image.isNull());
        const QString code = loc().languageCode();
        // A language code of zh_CN is written as zh; any other code is used as it stands, so en
        // gives a name such as panel-two-cards-en followed by the scheme's suffix and .png.
        const QString language = code == QLatin1String("zh_CN") ? QStringLiteral("zh") : code;
        const QString path = screenshotFolder() + QLatin1Char('/') + name + QLatin1Char('-') + language +
                             ScreenshotScheme::suffix() + ".png";
        // A failed save fails the test and names the path.
        QVERIFY2(image.save(path), qPrintable(path));
    }

    // A fresh account store, signed in, with an e-mail on file; placeholders shaped like a client, never real ones.
    // Or one whose sign-in Google refused: the tokens gone, the mark left.
    void signIn(bool refused = false) {
        SignedInAccount account = SignedInAccount::withPlaceholders();
        // Refused: the refresh token is removed and the sign-in-expired mark set to a fixed value.
        // Signed in: an access token is added instead.
        if (refused) {
            account.config.refreshToken.reset();
            account.config.signInExpired = QStringLiteral("1765000000.0");
        } else {
            account.config.accessToken = QStringLiteral("access-placeholder");
        }
        account.config.userEmail = QStringLiteral("pilot@example.com");
        // The account is written into the run's application folder and shared; the two checks
        // confirm AuthManager now reads it, authenticated exactly when not refused.
        QVERIFY(account.writeAndShare(m_env->applicationFolder()));
        QCOMPARE(AuthManager::shared().isAuthenticated(), !refused);
        QCOMPARE(AuthManager::shared().needsSignIn(), refused);
    }

    // Each language row starts signed in, over an engine that binds to that account store.
    void freshEngine(const QString& language) {
        // Language first; the old engine goes before the account store is rewritten, and the new
        // one is prepared only after signIn() so it binds to the new store.
        loc().setCurrentLanguageId(language);
        m_engine.reset();
        signIn();
        m_engine = std::make_unique<QQmlEngine>();
        QmlSetup::prepareEngine(*m_engine);
    }

    // Depth-first search below root, which itself is not compared, for the first visible item
    // whose text property equals text exactly; returns nullptr when none does. isVisible() is
    // effective visibility, so items under a hidden parent never match even though they are
    // searched.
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

    // A failed check returns from this helper only: the test is marked failed, but the caller's
    // next lines still run.
    static void click(QQuickItem* control) {
        QVERIFY(control);
        // A label inside a button: the button is the nearest ancestor that can be clicked.
        QQuickItem* item = control;
        // Climbs from a label to the nearest ancestor declaring clicked(), so a text inside a
        // button presses that button.
        while (item && item->metaObject()->indexOfSignal("clicked()") < 0)
            item = item->parentItem();
        QVERIFY(item);
        QVERIFY(item->isEnabled());
        // Invoking the signal emits it directly on this thread, so the connected onClicked
        // handlers run before this returns, with no mouse event and no focus change.
        QVERIFY(QMetaObject::invokeMethod(item, "clicked"));
    }

    // A plain folder that the detector takes for a card, with its DCIM tree.
    QString makeCard(const QString& root, const QString& name) {
        const QString volume = root + QLatin1Char('/') + name;
        // QVERIFY needs a void function to return from, so it sits in a lambda called at once
        // inside this QString-returning helper; on failure the path is still returned.
        [&] { QVERIFY(QDir().mkpath(volume + QStringLiteral("/DCIM/100MEDIA"))); }();
        return volume;
    }
    // Static and void, so QVERIFY can return from it directly.
    static void makeFile(const QString& path, qint64 size) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size)); // sparse: a card's worth costs nothing
    }

private Q_SLOTS:
    void initTestCase() {
        // Installed first, so warnings from loading anything later in the run are collected.
        g_previousHandler = qInstallMessageHandler(failOnWarnings);
        // Controls publish their accessible roles and names only while accessibility is on, as under a reader.
        QAccessible::setActive(true);
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // One fixed style, so control sizes do not follow the desktop's style.
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QVERIFY(QDir().mkpath(screenshotFolder()));
        m_scheme = std::make_unique<ScreenshotScheme>();
        // Waits up to 10 seconds for the scheme before any view reads it.
        QTRY_VERIFY_WITH_TIMEOUT(m_scheme->isReady(), 10000);
        m_env = std::make_unique<TestEnvironment>();

        // Signed in before the first engine is prepared, so it binds to that account; most test
        // functions replace both through freshEngine.
        signIn();
        m_engine = std::make_unique<QQmlEngine>();
        QmlSetup::prepareEngine(*m_engine);
    }

    // Runs before each test function and before each of its data rows.
    void init() { g_warnings.clear(); }
    // Runs after each; any collected warning fails it, all messages joined one per line.
    void cleanup() { QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n')))); }

    // The engine goes first, then the scheme; the shared AuthManager is unset and the earlier
    // message handler restored last.
    void cleanupTestCase() {
        m_engine.reset();
        m_scheme.reset();
        AuthManager::setSharedForTesting(nullptr);
        qInstallMessageHandler(g_previousHandler);
    }

    // The layout binds only to names the model publishes; the stand-in must not drift from them.
    void fixturePublishesTheModelsNames() {
        const QMetaObject& fixture = FrozenUploadPanel::staticMetaObject;
        const QMetaObject& model = PanelModel::staticMetaObject;
        // Starting at propertyOffset checks only the properties this subclass declares, not those
        // of PanelModel or QObject; each must exist on PanelModel under the same name with the
        // same meta type.
        for (int i = fixture.propertyOffset(); i < fixture.propertyCount(); ++i) {
            const QMetaProperty property = fixture.property(i);
            const int index = model.indexOfProperty(property.name());
            QVERIFY2(index >= 0, property.name());
            QCOMPARE(model.property(index).metaType(), property.metaType());
        }
        // Each method it declares must exist on PanelModel with the same full signature; the type
        // check skips its signals.
        for (int i = fixture.methodOffset(); i < fixture.methodCount(); ++i) {
            const QMetaMethod method = fixture.method(i);
            if (method.methodType() == QMetaMethod::Method)
                QVERIFY2(model.indexOfMethod(method.methodSignature()) >= 0, method.methodSignature().constData());
        }
    }

    // Two rows: English and Simplified Chinese.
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
        // A separate TestEnvironment for this function; its root holds the volume folders and the
        // ledger file.
        TestEnvironment env;
        const QString roots = env.root() + QStringLiteral("/volumes");
        auto source = std::make_unique<FakeVolumeSource>();
        // A raw pointer kept before the source moves into the detector, which owns it, so the test
        // can change the mounted volumes later.
        FakeVolumeSource* volumes = source.get();
        PanelModel::Services services;
        services.detector = std::make_unique<DeviceDetector>(std::move(source));
        services.ledgerFilePath = env.root() + QStringLiteral("/ledger.json");
        // Drive is our emulator, which holds none of the card's files: the clean-up keeps the synced one.
        EmulatorFixture google;
        QVERIFY(google.start());
        const QString token = google.token();
        // Both token callbacks return the emulator's token; the folder callback returns the folder
        // name the views show.
        const auto validToken = [token]() -> QCoro::Task<QString> { co_return token; };
        services.uploadAccount =
            UploadAccount{validToken, validToken, [] { return QStringLiteral("DJI_Media"); }, [] { return false; }};
        // The real model over these services; the test owns it and the view only holds a pointer.
        PanelModel panel(std::move(services));

        std::unique_ptr<QQuickView> view = loadPanel(panel);
        QVERIFY2(view, qPrintable(g_warnings.join(QLatin1Char('\n'))));
        // The root item follows the view and must measure exactly 440 x 645.
        QCOMPARE(QSize(int(view->rootObject()->width()), int(view->rootObject()->height())), QSize(440, 645));
        // The dialogs live in the window's overlay, beside the panel's own items.
        QQuickItem* root = view->contentItem();
        // panelAppeared() starts a scan; waiting up to 10 s for scanFinished makes the no-device
        // state final before it is checked.
        QSignalSpy scans(&panel, &PanelModel::scanFinished);
        panel.panelAppeared();
        QVERIFY(scans.wait(10000));

        // No device: the no-device card, the empty list, the waiting header and a disabled main button.
        QVERIFY(findVisibleText(root, loc().noDeviceDetected()));
        QVERIFY(findVisibleText(root, loc().noMediaFound()));
        QVERIFY(findVisibleText(root, loc().waitingConnection()));
        QVERIFY(!findVisibleText(root, loc().scanningDCIM()));
        // The main button is found by its title; its enabled state follows its ancestors, so a
        // disabled button shows as a disabled text.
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
        // The synced photo's fingerprint is recorded in the ledger before any scan, so the scan
        // finds it already uploaded.
        const auto fingerprint5 =
            Ledger::calculateFingerprintSync(mediaB + QStringLiteral("DJI_20261213093000_0005_D.JPG"), 9'400'000);
        QVERIFY(fingerprint5);
        panel.ledger().recordUpload(*fingerprint5, QStringLiteral("DJI_20261213093000_0005_D.JPG"), 9'400'000,
                                    QStringLiteral("cloud-5"), QStringLiteral("DJI_Media/2026-12-13"));

        // A scan running with nothing listed yet. Started while the pool is held, it waits for its result from
        // the event loop, so the panel stays in that state until events are processed again.
        {
            PoolHold hold;
            volumes->setVolumes({cardA});
            // The scan's work is queued while every pool thread is held; leaving the block frees
            // the threads.
            panel.detector().scanExistingVolumes();
            panel.scanAllConnectedVolumes();
        }
        // Still scanning after the block: its result waits for the event loop, which has not run
        // yet.
        QVERIFY(panel.isScanning());
        QVERIFY(findVisibleText(root, loc().scanningDCIM()));
        QVERIFY(findVisibleText(root, loc().storageReadyCount(1)));
        QVERIFY(!findVisibleText(root, loc().noDeviceDetected()));
        screenshot(*view, QStringLiteral("panel-scanning"), false);
        QVERIFY(panel.isScanning());
        // Once events run, the first card's three files are listed.
        QTRY_VERIFY_WITH_TIMEOUT(!panel.isScanning() && panel.property("totalItemCount").toInt() == 3, 10000);

        volumes->setVolumes({cardA, cardB});
        panel.detector().scanExistingVolumes();
        // With both cards mounted and scanned, all six files are listed.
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
        // The names are longer than their place: each keeps its start and its index, suffix and extension.
        QStringList shown;
        collectTexts(root, shown);
        // A shortened name keeps its fixed prefix and leading digits, then an ellipsis, then the
        // underscore, the four-digit index starting with 000, the D suffix and one of three
        // extensions.
        const QRegularExpression shortened(QStringLiteral("^DJI_\\d+\u2026_000\\d_D\\.(MP4|DNG|JPG)$"));
        // Only texts starting with the prefix and a digit are file names; at least three rows are
        // in view.
        const QStringList names = shown.filter(QRegularExpression(QStringLiteral("^DJI_\\d")));
        QVERIFY(names.size() >= 3); // the rows in view
        for (const QString& name : names)
            QVERIFY2(shortened.match(name).hasMatch(), qPrintable(name));

        // A language switch: at once, every text on screen is what a panel opened in that language shows. German
        // has the main screen translated and the rest in English.
        const QString before = loc().currentLanguageId();
        // Targets: whichever of English and Simplified Chinese is not current, then German.
        for (const QString& target :
             {loc().isEnglish() ? QStringLiteral("zh-Hans") : QStringLiteral("en"), QStringLiteral("de")}) {
            loc().setCurrentLanguageId(target);
            // What the next frame shows: its layout gives a wider badge its room before it is drawn.
            view->grabWindow();
            QStringList switched;
            collectTexts(root, switched);
            // A second view over the same model, opened in the new language, is the reference: the
            // switched view's texts must equal its texts in content and order. It is destroyed at
            // the end of each pass.
            std::unique_ptr<QQuickView> fresh = loadPanel(panel);
            QVERIFY(fresh);
            QVERIFY(QTest::qWaitForWindowExposed(fresh.get()));
            fresh->grabWindow();
            QTest::qWait(50);
            QStringList expected;
            collectTexts(fresh->contentItem(), expected);
            QCOMPARE(switched, expected);
            if (target == QLatin1String("de"))
                QVERIFY(findVisibleText(root, QStringLiteral("Zielordner in der Cloud")));
            screenshot(*view, QStringLiteral("panel-language-switched"));
        }
        // The row's language comes back for the remaining checks and screenshots.
        loc().setCurrentLanguageId(before);
        // Found by objectName; scrolling to the end brings the junk and corrupt rows into view,
        // and scrolling back restores the top.
        QObject* list = view->rootObject()->findChild<QObject*>(QStringLiteral("checklist"));
        QVERIFY(list);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(findVisibleText(root, loc().badgeJunk()));
        QVERIFY(findVisibleText(root, loc().badgeCorrupt()));
        screenshot(*view, QStringLiteral("panel-two-cards-end"));
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");

        // Selecting everything offers the red clean-up of what is synced, junk or corrupt; it asks first. Drive is
        // asked about the synced file, and as it does not hold it, it stays and the report says why.
        panel.selectAllItems();
        const QString cleanTitle = loc().deleteSelectedBtn(3);
        click(findVisibleText(root, cleanTitle));
        QVERIFY(panel.deletionPrompt().showBatchDeleteConfirm());
        const qint64 cleaned = 9'400'000 + 2'100'000; // asked for; what goes depends on Drive
        QVERIFY(findVisibleText(root, loc().batchDeleteVerifiedMsg(3, AppFormatters::formattedBytes(cleaned))));
        QQuickItem* confirm = findVisibleText(root, loc().batchDeleteAction(3));
        QVERIFY(confirm);
        screenshot(*view, QStringLiteral("panel-batch-delete"));
        click(confirm);
        // The junk file goes once confirmed; the rescan then settles at 4 items, the 6 minus the
        // junk and corrupt files.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(mediaB + QStringLiteral("DJI_20261213092000_0006_D.MP4")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!panel.isScanning() && panel.property("totalItemCount").toInt() == 4, 10000);
        QVERIFY(QFile::exists(mediaB + QStringLiteral("DJI_20261213093000_0005_D.JPG")));
        QVERIFY(!QFile::exists(mediaA + QStringLiteral("DJI_20261213101500_0003_D.MP4")));
        QVERIFY(QFile::exists(mediaA + QStringLiteral("DJI_20261214183000_0001_D.MP4")));
        // The expected report: two deleted and one kept, then a line naming the synced file and
        // why it stayed, joined by a newline; both the model's notice and the text on screen must
        // equal it.
        const QString report =
            loc().deletionReportSummary(2, 1) + QLatin1Char('\n') +
            loc().deletionKeptLine(QStringLiteral("DJI_20261213093000_0005_D.JPG"), loc().keptNotInDrive());
        QCOMPARE(panel.deleteErrorNotice(), report);
        QTRY_VERIFY(findVisibleText(root, report));
        // The kept file is offered for sync again, last of the new files.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(findVisibleText(root, loc().badgeNotInDrive()));
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        // Freed space counts only the junk file's 2,100,000 bytes, since the corrupt one had none.
        QTRY_VERIFY(findVisibleText(root, loc().freedSpaceToast(AppFormatters::formattedBytes(2'100'000))));
        QVERIFY(!panel.deletionPrompt().showBatchDeleteConfirm());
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
        // Only the language is set; the engine from earlier in the run is kept.
        loc().setCurrentLanguageId(language);
        FrozenUploadPanel panel(loc());
        // First frozen without a snapshot, so the idle dashboard still shows.
        freezeUpload(panel, false);
        std::unique_ptr<QQuickView> view = loadPanel(panel);
        QVERIFY2(view, qPrintable(g_warnings.join(QLatin1Char('\n'))));
        QQuickItem* root = view->contentItem();

        // No snapshot yet: the idle dashboard stays.
        QVERIFY(findVisibleText(root, loc().cancelAll()));
        QVERIFY(findVisibleText(root, loc().pauseUpload()));
        QVERIFY(findVisibleText(root, loc().cloudTargetFolder()));
        QVERIFY(!findVisibleText(root, loc().filesProgressTitle()));
        QTRY_VERIFY(findVisibleText(root, loc().badgeUploading() + QStringLiteral(" 0%")));
        screenshot(*view, QStringLiteral("panel-every-badge"));
        QVERIFY(findVisibleText(root, loc().badgeQueued(1)));
        QVERIFY(findVisibleText(root, loc().badgeQueued(2)));
        QVERIFY(findVisibleText(root, loc().badgePaused()));
        QObject* list = view->rootObject()->findChild<QObject*>(QStringLiteral("checklist"));
        QVERIFY(list);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(findVisibleText(root, loc().badgeJunk()));
        QVERIFY(findVisibleText(root, loc().badgeCorrupt()));
        screenshot(*view, QStringLiteral("panel-every-badge-end"));

        // The snapshot arrives: the dashboard with its four figures.
        freezeUpload(panel, true);
        // The fields were rewritten in place; publish() makes the bound views read them again.
        panel.publish();
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        QVERIFY(findVisibleText(root, loc().filesProgressTitle()));
        // 1 / 4 is the current file index over the total files, and 42% comes from the current
        // file's 0.424.
        QVERIFY(findVisibleText(root, QStringLiteral("1 / 4")));
        QVERIFY(findVisibleText(root, QStringLiteral("42%")));
        QVERIFY(findVisibleText(root, loc().keepingAwake()));
        QVERIFY(!findVisibleText(root, loc().cloudTargetFolder()));
        screenshot(*view, QStringLiteral("panel-uploading"));

        // The run controls reach the model.
        click(findVisibleText(root, loc().pauseUpload()));
        click(findVisibleText(root, loc().cancelAll()));
        // Exactly these two calls, in this order: nothing else reached the model's invokables
        // during this test.
        QCOMPARE(panel.calls, (QStringList{QStringLiteral("pauseUpload"), QStringLiteral("cancelUpload")}));
    }

    // The account and Drive's limits as the panel shows them: a sign-in Google refused (red, with the way back), a
    // selection larger than Drive's free space (the start off), a run waiting for Google Drive.
    void accountAndDriveLimits_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << QStringLiteral("en");
        QTest::newRow("zh") << QStringLiteral("zh-Hans");
    }
    void accountAndDriveLimits() {
        QFETCH(QString, language);
        // The views bind to the account store the engine was prepared with: a new one for each account state.
        const auto prepare = [this, &language](bool refused) {
            loc().setCurrentLanguageId(language);
            m_engine.reset();
            signIn(refused);
            m_engine = std::make_unique<QQmlEngine>();
            QmlSetup::prepareEngine(*m_engine);
        };
        prepare(true);
        {
            // Each state gets its own panel and view inside a block, so both are gone before the
            // engine is replaced.
            FrozenUploadPanel panel(loc());
            settleIdle(panel, false);
            // The idle title is replaced by the sign-in-again text; pressing it must open
            // preferences.
            panel.syncButtonTitle = loc().signInAgain();
            std::unique_ptr<QQuickView> view = loadPanel(panel);
            QVERIFY2(view, qPrintable(g_warnings.join(QLatin1Char('\n'))));
            QQuickItem* root = view->contentItem();
            QVERIFY(findVisibleText(root, loc().signInExpiredHeader()));
            QVERIFY(!findVisibleText(root, loc().googleDriveConnected()));
            screenshot(*view, QStringLiteral("panel-needs-sign-in"));
            click(findVisibleText(root, loc().signInAgain()));
            // Only the preferences call is required, not an exact call list.
            QVERIFY(panel.calls.contains(QStringLiteral("openPreferences")));
        }
        prepare(false);
        {
            FrozenUploadPanel panel(loc());
            settleIdle(panel, false);
            // A shortfall text for 1,200,000,000 bytes against the 1,850,000,000 selected by
            // settleIdle, with the start button turned off.
            panel.driveSpaceMessage = loc().driveSpaceShortfall(AppFormatters::formattedBytes(1'200'000'000),
                                                                AppFormatters::formattedBytes(panel.selectedBytes));
            panel.syncButtonEnabled = false;
            std::unique_ptr<QQuickView> view = loadPanel(panel);
            QVERIFY2(view, qPrintable(g_warnings.join(QLatin1Char('\n'))));
            QVERIFY(findVisibleText(view->contentItem(), panel.driveSpaceMessage));
            QVERIFY(!findVisibleText(view->contentItem(), loc().signInExpiredHeader()));
            screenshot(*view, QStringLiteral("panel-drive-space"));
        }
        {
            FrozenUploadPanel panel(loc());
            freezeUpload(panel, true);
            // Waiting for Drive with a retry in 42 seconds; the keep-awake line must not show
            // meanwhile.
            panel.isWaitingForDrive = true;
            panel.retryInSeconds = 42;
            std::unique_ptr<QQuickView> view = loadPanel(panel);
            QVERIFY2(view, qPrintable(g_warnings.join(QLatin1Char('\n'))));
            QTRY_VERIFY(findVisibleText(view->contentItem(), loc().waitingForDrive(42)));
            QVERIFY(!findVisibleText(view->contentItem(), loc().keepingAwake()));
            screenshot(*view, QStringLiteral("panel-waiting-for-drive"));
        }
    }

    // The fit check itself: a control below or beside the panel is found, one inside or scrolled out of a
    // clipping list is not.
    void fitCheckFindsControlsOutside() {
        // A small scene: one button inside, one reaching past the bottom edge from y 630 in a
        // 645-high panel, a text whose 30-pixel box at x 400 holds a much wider string, and a
        // button at y 500 inside a 40-high clipping Flickable.
        QQmlComponent component(m_engine.get());
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            Item {
                width: 440; height: 645
                Button { objectName: "inside"; x: 10; y: 10; text: "Inside" }
                Button { x: 10; y: 630; text: "Below" }
                Text { x: 400; y: 100; text: "Far too long for the space left"; width: 30 }
                Flickable {
                    x: 0; y: 200; width: 100; height: 40; clip: true
                    Button { y: 500; text: "Scrolled out" }
                }
            }
        )",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(440, 645);
        // Placed under a bare window's content item, so controlsOutside walks it like a loaded
        // panel; the window is never shown.
        qobject_cast<QQuickItem*>(object.get())->setParentItem(window.contentItem());
        const QString outside = controlsOutside(window, QSizeF(440, 645)).join(QLatin1Char('\n'));
        QVERIFY2(outside.contains(QLatin1String("Below")), qPrintable(outside));
        // The long text is caught only because paintedSceneRect widens it to its content: its box
        // alone ends at 430, inside 440.
        QVERIFY2(outside.contains(QLatin1String("Far too long")), qPrintable(outside));
        QVERIFY2(!outside.contains(QLatin1String("Inside")), qPrintable(outside));
        // Fully clipped away, the scrolled-out button leaves the walk before it is judged.
        QVERIFY2(!outside.contains(QLatin1String("Scrolled out")), qPrintable(outside));
    }

    void panelFitsEveryState_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("state");
        // 14 states times three languages make 42 rows, each named "<state> <language>".
        const QStringList states{"idle",      "scanning",     "uploading",      "paused",         "completed",
                                 "clean-up",  "delete-error", "long-message",   "two-cards",      "signed-out",
                                 "verifying", "verdict",      "deletion-check", "deletion-report"};
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("zh-Hans"), QStringLiteral("de")})
            for (const QString& state : states)
                QTest::addRow("%s %s", qPrintable(state), qPrintable(language)) << language << state;
    }
    // Every state of the panel in both languages: every control lies inside the 440 x 645 panel, every control a
    // user acts on has an accessible name and answers its action. Screenshots: fit-<state>-<language>.png.
    void panelFitsEveryState() {
        QFETCH(QString, language);
        QFETCH(QString, state);
        freshEngine(language);
        // Long messages for the long-message state, to test wrapping inside the panel's width.
        const QString longError =
            QStringLiteral("Upload failed: ") +
            QStringLiteral("Network error (Connection timed out) while sending DJI_20261214183000_0001_D.MP4 to "
                           "https://www.googleapis.com/upload/drive/v3/files?uploadType=resumable: the server did "
                           "not answer within 60 seconds after three retries; the session is kept and the next "
                           "sync resumes it.");
        // Translated under the CleanUp context, with a path and a reason filled into its
        // placeholder.
        const QString deleteError =
            QCoreApplication::translate("CleanUp", "Some files could not be deleted: %1")
                .arg(QStringLiteral("/media/pilot/DJI_POCKET3/DCIM/100MEDIA/DJI_20261213092000_0006_D.MP4: "
                                    "Permission denied (the card is write-protected)"));
        FrozenUploadPanel panel(loc());
        // Running states start from a frozen upload with a snapshot, and paused pauses both the
        // engine queue and the panel flag; every other state starts idle, with two cards for
        // two-cards, long-message and verdict.
        if (state == QLatin1String("uploading") || state == QLatin1String("paused") ||
            state == QLatin1String("delete-error")) {
            freezeUpload(panel, true, state == QLatin1String("paused"));
            panel.isPaused = state == QLatin1String("paused");
            if (state == QLatin1String("delete-error"))
                panel.deleteErrorNotice = deleteError;
        } else {
            settleIdle(panel, state == QLatin1String("two-cards") || state == QLatin1String("long-message") ||
                                  state == QLatin1String("verdict"));
        }
        if (state == QLatin1String("scanning")) {
            // Scanning: no rows, the card without a result yet, and the main button off with the
            // no-media title.
            panel.checklist.setRows({});
            panel.totalItemCount = 0;
            panel.isScanning = true;
            QVariantMap card = panel.storageCards.first().toMap();
            card.insert(QStringLiteral("hasResult"), false);
            panel.storageCards = {card};
            panel.syncButtonTitle = loc().noMediaFound();
            panel.syncButtonEnabled = false;
        } else if (state == QLatin1String("completed")) {
            panel.uploadSuccessMessage = loc().syncCompletedToast(3, 1, AppFormatters::formattedBytes(2'818'000'000));
        } else if (state == QLatin1String("clean-up")) {
            // Two deletable items of 11,500,000 bytes, the synced and junk sizes together
            // (9,400,000 + 2,100,000).
            panel.selectedDeletableCount = 2;
            panel.selectedDeletableBytes = 11'500'000;
        } else if (state == QLatin1String("long-message")) {
            panel.uploadErrorMessage = longError;
            panel.deleteErrorNotice = deleteError;
            panel.selectedDeletableCount = 2;
            panel.selectedDeletableBytes = 11'500'000;
        } else if (state == QLatin1String("signed-out")) {
            // The shared account signs out after the engine was prepared signed in.
            AuthManager::shared().signOut();
            panel.syncButtonTitle = loc().connectAccountFirst();
        } else if (state == QLatin1String("verifying")) {
            // The only card shows a check in progress at 0.42, with its progress text.
            QVariantMap card = panel.storageCards.first().toMap();
            card.insert(QStringLiteral("verifying"), true);
            card.insert(QStringLiteral("verifyProgress"), 0.42);
            card.insert(QStringLiteral("verifyText"), loc().verifyProgress(42));
            panel.storageCards = {card};
        } else if (state == QLatin1String("verdict")) {
            // One card safe to format, the other not; a file that the ledger knows only from another account.
            QVariantMap safe = panel.storageCards.first().toMap();
            safe.insert(QStringLiteral("verifyText"), loc().verifySafeToFormat(143));
            safe.insert(QStringLiteral("verifySafe"), true);
            QVariantMap unsafe = panel.storageCards.last().toMap();
            unsafe.insert(QStringLiteral("verifyText"), loc().verifyNotInDrive(3));
            unsafe.insert(QStringLiteral("verifySafe"), false);
            panel.storageCards = {safe, unsafe};
            QList<ChecklistRow> rows = panel.checklist.rows();
            for (ChecklistRow& row : rows) {
                // Each synced row becomes a selected, not-uploaded row with the name-match badge
                // and no row action.
                if (row.badge == BadgeKind::synced) {
                    row.uploaded = false;
                    row.selected = true;
                    row.action = RowAction::none;
                    row.badge = BadgeKind::nameMatch;
                }
            }
            panel.checklist.setRows(rows);
        } else if (state == QLatin1String("deletion-check")) {
            panel.deletionCheckText = loc().deleteCheckProgress(42);
        } else if (state == QLatin1String("deletion-report")) {
            // A clean-up that deleted what Drive holds and kept two synced files: one gone from Drive, one whose
            // copy differs. Their rows say why and are offered for sync again.
            QList<ChecklistRow> rows = panel.checklist.rows();
            QStringList keptLines;
            // The first synced row becomes not-in-Drive and any later one drive-copy-differs, each
            // adding a kept line; settleIdle's single card has exactly one synced row.
            for (ChecklistRow& row : rows) {
                if (row.badge != BadgeKind::synced)
                    continue;
                row.uploaded = false;
                row.selected = true;
                row.action = RowAction::none;
                row.badge = keptLines.isEmpty() ? BadgeKind::notInDrive : BadgeKind::driveCopyDiffers;
                keptLines.append(loc().deletionKeptLine(
                    row.item.filename, keptLines.isEmpty() ? loc().keptNotInDrive() : loc().keptDriveCopyDiffers()));
            }
            QVERIFY(!keptLines.isEmpty());
            panel.checklist.setRows(rows);
            // A summary of three deleted and the kept count, then one line per kept file, all
            // joined by newlines.
            panel.deleteErrorNotice = (QStringList{loc().deletionReportSummary(3, int(keptLines.size()))} + keptLines)
                                          .join(QLatin1Char('\n'));
        }

        std::unique_ptr<QQuickView> view = loadPanel(panel);
        QVERIFY2(view, qPrintable(g_warnings.join(QLatin1Char('\n'))));
        QQuickItem* root = view->contentItem();
        // The screenshot is taken before the checks, so a failing state still leaves its picture.
        screenshot(*view, QStringLiteral("fit-") + state);
        // The fit and accessibility checks run for every state.
        const QStringList outside = controlsOutside(*view, QSizeF(440, 645));
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
        QStringList nameless;
        collectNameless(root, nameless);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QLatin1Char('\n'))));
        // The footer is always there.
        QVERIFY(findVisibleText(root, loc().preferencesAndAccount()));
        QVERIFY(findVisibleText(root, loc().quit()));

        if (state == QLatin1String("paused")) {
            // Paused shows as paused: no speed, no time left, no promise of a sleep inhibitor.
            QVERIFY(findVisibleText(root, loc().uploadPausedNotice()));
            QVERIFY(!findVisibleText(root, loc().keepingAwake()));
            QVERIFY(!findVisibleText(root, AppFormatters::formattedSpeed(38.6 * 1024 * 1024)));
            QVERIFY(!findVisibleText(root, AppFormatters::formattedETA(76.0)));
        } else if (state == QLatin1String("uploading")) {
            QVERIFY(findVisibleText(root, loc().keepingAwake()));
            QVERIFY(findVisibleText(root, AppFormatters::formattedSpeed(38.6 * 1024 * 1024)));
        } else if (state == QLatin1String("signed-out")) {
            // The main button stays pressable: the model's own guard opens the preferences.
            QQuickItem* button = findVisibleText(root, loc().connectAccountFirst());
            QVERIFY(button);
            click(button);
            // The only call is the start: the button stays enabled and routes to the model even
            // when signed out.
            QCOMPARE(panel.calls, QStringList{QStringLiteral("startSyncSelectedItems")});
        } else if (state == QLatin1String("two-cards")) {
            // What tells the two cards apart is on screen whole: the card names and the rows' card labels.
            for (const QVariant& card : std::as_const(panel.storageCards)) {
                QQuickItem* name = findVisibleText(root, card.toMap().value(QStringLiteral("displayName")).toString());
                QVERIFY(name);
                // truncated is true when eliding cut the text, so each card name must show whole.
                QVERIFY2(!name->property("truncated").toBool(), qPrintable(name->property("text").toString()));
            }
            int labels = 0;
            for (const ChecklistRow& row : panel.checklist.rows()) {
                // Row labels show the volume label in square brackets; rows scrolled out of view
                // have no label to find.
                QQuickItem* label = findVisibleText(root, QLatin1Char('[') + row.volumeLabel + QLatin1Char(']'));
                if (!label)
                    continue; // scrolled out of the list
                ++labels;
                QVERIFY2(!label->property("truncated").toBool(), qPrintable(row.volumeLabel));
            }
            QVERIFY(labels >= 2);
        } else if (state == QLatin1String("long-message") || state == QLatin1String("delete-error")) {
            QVERIFY(findVisibleText(root, deleteError));
        } else if (state == QLatin1String("verifying")) {
            QVERIFY(findVisibleText(root, loc().verifyProgress(42)));
        } else if (state == QLatin1String("deletion-check")) {
            QVERIFY(findVisibleText(root, loc().deleteCheckProgress(42)));
            // No second deletion starts while one asks Drive.
            QVERIFY(!findVisibleText(root, loc().deleteUploadedBtn(panel.uploadedCount)));
        } else if (state == QLatin1String("deletion-report")) {
            QVERIFY(findVisibleText(root, panel.deleteErrorNotice));
            QTRY_VERIFY(findVisibleText(root, loc().badgeNotInDrive()));
        } else if (state == QLatin1String("verdict")) {
            QVERIFY(findVisibleText(root, loc().verifySafeToFormat(143)));
            QVERIFY(findVisibleText(root, loc().verifyNotInDrive(3)));
            QTRY_VERIFY(findVisibleText(root, loc().badgeNameMatch()));
            // A card's own button starts the check of that card.
            click(findVisibleText(root, loc().verifyAction()));
            QCOMPARE(panel.calls,
                     QStringList{QStringLiteral("verifyCard ") +
                                 panel.storageCards.first().toMap().value(QStringLiteral("id")).toString()});
        }
    }

    // Tab visits every control in reading order (the rows' check boxes and actions included), each showing its
    // focus ring, and comes back round.
    void tabMovesThroughEveryControlInReadingOrder() {
        freshEngine(QStringLiteral("en"));
        FrozenUploadPanel panel(loc());
        // Two cards, with one cleanable item offered.
        std::unique_ptr<QQuickView> view = loadIdleWithCleanUp(panel);
        QVERIFY(view);
        view->requestActivate();
        QTRY_VERIFY(view->isActive());

        QStringList visited;
        QPointF previous(-1, -1);
        // Up to 40 Tab presses; the walk stops at the first name seen twice, which shows the focus
        // came back round.
        for (int step = 0; step < 40; ++step) {
            QTest::keyClick(view.get(), Qt::Key_Tab);
            QQuickItem* focus = view->activeFocusItem();
            QVERIFY(focus);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(focus);
            QVERIFY(accessible);
            const QString name = accessible->text(QAccessible::Name);
            if (visited.contains(name))
                break;
            visited.append(name);
            if (accessible->role() == QAccessible::ListItem) {
                // The checklist is one stop: its current row takes the focus and shows it by its border; the
                // arrows move it, and the focus stays in view.
                QCOMPARE(focus->property("border").value<QObject*>()->property("width").toInt(), 2);
                QTest::keyClick(view.get(), Qt::Key_Down);
                QQuickItem* next = view->activeFocusItem();
                // Down moves the focus to another row and Up brings it back to the same item, so
                // the arrows move within the list.
                QVERIFY(next && next != focus);
                QCOMPARE(QAccessible::queryAccessibleInterface(next)->role(), QAccessible::ListItem);
                QTest::keyClick(view.get(), Qt::Key_Up);
                QCOMPARE(view->activeFocusItem(), focus);
                // The row's left middle becomes the reference for the next stop's reading order.
                previous = focus->mapToScene(QPointF(0, focus->height() / 2));
                continue;
            }
            // visualFocus means the focus came from the keyboard; the ring is a visible child
            // whose class name starts with FocusRing.
            QVERIFY2(focus->property("visualFocus").toBool(), qPrintable(name));
            bool ring = false;
            for (QQuickItem* child : focus->childItems())
                ring = ring || (QString::fromLatin1(child->metaObject()->className()).startsWith("FocusRing") &&
                                child->isVisible());
            QVERIFY2(ring, qPrintable(name));
            // Reading order: down the panel, left to right within a line.
            const QPointF at = focus->mapToScene(QPointF(0, focus->height() / 2));
            // The next stop lies more than 4 pixels lower, or on the same line within 4 pixels and
            // further right. From (10, 100): (5, 103) fails, (50, 102) passes, (0, 110) passes.
            QVERIFY2(at.y() > previous.y() + 4 || (std::abs(at.y() - previous.y()) <= 4 && at.x() > previous.x()),
                     qPrintable(name));
            previous = at;
            // The thirteenth stop is saved without settling.
            if (step == 12)
                screenshot(*view, QStringLiteral("panel-keyboard-focus"), false);
        }
        // Expected stops: each card's verify button named by the verify text and its display name,
        // then the selection buttons, the clean-up button, the list as one stop named by its first
        // row and badge, the main button and the footer, all in spoken form.
        QStringList expected;
        for (const QVariant& card : std::as_const(panel.storageCards))
            expected.append(loc().verifyAction() + QLatin1Char(' ') +
                            card.toMap().value(QStringLiteral("displayName")).toString());
        const QString firstRow =
            panel.checklist.rows().first().item.filename + QStringLiteral(", ") +
            LocalizationManager::spoken(ChecklistRules::badgeText(panel.checklist.rows().first(), loc()));
        for (const QString& name :
             QStringList{loc().selectAll(), loc().deselectAll(), loc().onlyNewValid(), loc().onlyUploaded(),
                         loc().deleteSelectedBtn(1), firstRow, panel.syncButtonTitle, loc().preferencesAndAccount(),
                         loc().rescanDevices(), loc().quit()})
            expected.append(LocalizationManager::spoken(name));
        QCOMPARE(visited, expected);
    }

    // What a screen reader does: the press action of each control, found by its accessible name, reaches the
    // model (the AT-SPI bridge calls the same action interface).
    void accessibilityActionsReachTheModel() {
        freshEngine(QStringLiteral("en"));
        FrozenUploadPanel panel(loc());
        std::unique_ptr<QQuickView> view = loadIdleWithCleanUp(panel);
        QVERIFY(view);
        QTRY_VERIFY(findVisibleText(view->contentItem(), loc().badgeSynced()));
        // Finds the first visible item in tree order whose accessible name equals the spoken text
        // and which has an action interface, then triggers its press action; no match fails the
        // test.
        const auto press = [&](const QString& text) {
            // Controls are named as a screen reader speaks them: without the pictographs of their labels.
            const QString name = LocalizationManager::spoken(text);
            QAccessibleInterface* found = nullptr;
            std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
                if (!found && item->isVisible() && accessible && accessible->text(QAccessible::Name) == name &&
                    accessible->actionInterface())
                    found = accessible;
                for (QQuickItem* child : item->childItems())
                    find(child);
            };
            find(view->contentItem());
            QVERIFY2(found, qPrintable(name));
            found->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        };
        press(loc().selectAll());
        press(loc().deleteSelectedBtn(1));
        // The synced row is pressed by its file name to toggle its selection; the junk row's
        // delete button is named by the spoken delete label plus the file name.
        press(QStringLiteral("DJI_20261213093000_0005_D.JPG"));
        press(LocalizationManager::spoken(loc().deleteBtn()) + QStringLiteral(" DJI_20261213092000_0006_D.MP4"));
        press(panel.syncButtonTitle);
        press(loc().preferencesAndAccount());
        press(loc().rescanDevices());
        press(loc().quit());
        // The expected calls take the junk row's id from the checklist's last row and the synced
        // row's from index 1.
        const QString junkId = panel.checklist.rows().last().item.id();
        const QString syncedId = panel.checklist.rows().at(1).item.id();
        QCOMPARE(panel.calls, (QStringList{QStringLiteral("selectAllItems"), QStringLiteral("requestCleanSelected"),
                                           QStringLiteral("setItemSelected %1 1").arg(syncedId),
                                           QStringLiteral("performRowAction ") + junkId,
                                           QStringLiteral("startSyncSelectedItems"), QStringLiteral("openPreferences"),
                                           QStringLiteral("scanDeviceManually"), QStringLiteral("requestQuit")}));

        // The confirmations' buttons, by their names.
        panel.deletionHelper.requestBatchDelete({panel.checklist.rows().last().item});
        QTRY_VERIFY(findVisibleText(view->contentItem(), loc().batchDeleteAction(1)));
        press(loc().batchDeleteAction(1));
        // Once: a second handler would delete twice.
        QCOMPARE(panel.calls.count(QStringLiteral("confirmBatchDelete")), 1);
        // The quit confirmation comes from its flag and its own signal; the dialog must fit the
        // panel too.
        panel.showQuitConfirm = true;
        Q_EMIT panel.showQuitConfirmChanged();
        QTRY_VERIFY(findVisibleText(view->contentItem(), loc().stopAndQuit()));
        QVERIFY(findVisibleText(view->contentItem(), loc().quitDuringUploadMsg()));
        screenshot(*view, QStringLiteral("panel-quit-confirm"));
        const QStringList outside = controlsOutside(*view, QSizeF(440, 645));
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
        press(loc().stopAndQuit());
        QCOMPARE(panel.calls.count(QStringLiteral("confirmQuit")), 1);
    }

    // A confirmation dims the panel and holds cancel on the left with the focus, the red action on its right:
    // Escape and Space on the focused button both cancel; only the action confirms.
    void confirmationKeepsCancelFirst_data() {
        // Two rows: Escape, and Space on the focused button.
        QTest::addColumn<int>("key");
        QTest::newRow("escape") << int(Qt::Key_Escape);
        QTest::newRow("space on the focused button") << int(Qt::Key_Space);
    }
    void confirmationKeepsCancelFirst() {
        QFETCH(int, key);
        freshEngine(QStringLiteral("en"));
        FrozenUploadPanel panel(loc());
        std::unique_ptr<QQuickView> view = loadIdleWithCleanUp(panel);
        QVERIFY(view);
        panel.deletionHelper.requestBatchDelete({panel.checklist.rows().last().item});
        QQuickItem* action = nullptr;
        // The assignment inside the retried condition keeps the action button once the dialog
        // appears.
        QTRY_VERIFY((action = findVisibleText(view->contentItem(), loc().batchDeleteAction(1))));
        QQuickItem* cancel = findVisibleText(view->contentItem(), loc().cancel());
        QVERIFY(cancel);
        const QPointF cancelAt = cancel->mapToScene(QPointF(0, 0));
        const QPointF actionAt = action->mapToScene(QPointF(0, 0));
        QVERIFY2(cancelAt.x() < actionAt.x(), "cancel is not left of the destructive action");
        view->requestActivate();
        QTRY_VERIFY(view->isActive());
        // Once the window is active the focus must sit on cancel, so Space presses cancel.
        QTRY_COMPARE(view->activeFocusItem(), cancel);
        QTest::keyClick(view.get(), Qt::Key(key));
        // Either key closes the confirmation without a confirm call.
        QTRY_VERIFY(!panel.deletionHelper.showBatchDeleteConfirm());
        QCOMPARE(panel.calls.count(QStringLiteral("confirmBatchDelete")), 0);
    }

    // The desktop switching between light and dark while the panel is up repaints the panel, both ways.
    void panelFollowsTheDesktopScheme() {
        freshEngine(QStringLiteral("en"));
        FrozenUploadPanel panel(loc());
        settleIdle(panel, false);
        std::unique_ptr<QQuickView> view = loadPanel(panel);
        QVERIFY(view);
        // Reads the rendered pixel at (3, 3), near the top-left corner of the panel.
        const auto background = [&] { return view->grabWindow().pixelColor(3, 3); };
        const QColor before = background();
        // Flips the desktop scheme; Appearance must follow, the pixel must change, and a dark
        // scheme must give a lightness below 128 out of 255.
        m_scheme->setDark(!m_scheme->isDark());
        QTRY_COMPARE(Appearance::shared().isDark(), m_scheme->isDark());
        QTRY_VERIFY(background() != before);
        QCOMPARE(background().lightness() < 128, m_scheme->isDark());
        screenshot(*view, QStringLiteral("panel-scheme-switched"));
        m_scheme->setDark(!m_scheme->isDark());
        // Flipping back restores the exact colour.
        QTRY_COMPARE(background(), before);
    }

    // The footer: preferences open one window per panel, raised while open and made anew once closed; quit
    // asks the application to end.
    void footerOpensPreferencesAndQuits() {
        freshEngine(QStringLiteral("en"));
        TestEnvironment env;
        PanelModel::Services services;
        services.detector = std::make_unique<DeviceDetector>(std::make_unique<FakeVolumeSource>());
        services.ledgerFilePath = env.root() + QStringLiteral("/ledger.json");
        QQuickView view(m_engine.get(), nullptr);
        // The instance gets the engine, a real model with no upload account and no volumes, and
        // the view as its QObject parent, so it is deleted with the view.
        auto* instance = new PanelInstance(m_engine.get(), std::make_unique<PanelModel>(std::move(services)), &view);
        instance->load(view);
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        QQuickItem* root = view.contentItem();

        // No preferences window exists until one is asked for.
        QCOMPARE(instance->preferences().window(), nullptr);
        click(findVisibleText(root, loc().preferencesAndAccount()));
        QQuickWindow* first = instance->preferences().window();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->title(), QStringLiteral("Tidemark Preferences"));
        click(findVisibleText(root, loc().preferencesAndAccount()));
        // A second press while it is open keeps the same window.
        QCOMPARE(instance->preferences().window(), first);
        first->close();
        // After closing, the model's own call must give a visible window again.
        instance->model().openPreferences();
        QVERIFY(instance->preferences().window());
        QVERIFY(instance->preferences().window()->isVisible());

        // Nothing uploads: quit asks nothing.
        QSignalSpy quit(&instance->model(), &PanelModel::quitRequested);
        click(findVisibleText(root, loc().quit()));
        QCOMPARE(quit.count(), 1);
        QVERIFY(!instance->model().showQuitConfirm());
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
        // A fixed 480 x 460 window; its title is a fixed name followed by the localized
        // preferences title.
        QCOMPARE(window->size(), QSize(480, 460));
        QCOMPARE(window->title(), QStringLiteral("Tidemark ") + loc().preferencesTitle());
        window->show();
        QQuickItem* content = window->contentItem();

        QVERIFY(findVisibleText(content, loc().connectedGoogleDrive()));
        QVERIFY(findVisibleText(content, loc().signOut()));
        QVERIFY(findVisibleText(content, loc().currentAccountLabel(QStringLiteral("pilot@example.com"))));
        // Shows the client id that signIn() wrote with the account.
        QVERIFY(findVisibleText(content, auth.getClientId().value()));
        // Credentials save themselves: no save button.
        QVERIFY(!findVisibleText(content, loc().saveToKeychain()));
        screenshot(*window, QStringLiteral("preferences-signed-in"));
        // A 760-high window captures the whole content, then the size goes back to 460 for the
        // next checks.
        window->resize(480, 760);
        screenshot(*window, QStringLiteral("preferences-signed-in-full"));
        window->resize(480, 460);

        // Signing out keeps the credentials: the client id stays on screen and sign-in is offered
        // enabled.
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
        // Starts with autostart off, so the switch's first state is known.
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
        // toggle() flips checked without emitting toggled, which fires only on user interaction;
        // emitting it runs the switch's handler that writes the entry.
        QVERIFY(QMetaObject::invokeMethod(toggle, "toggle"));
        QVERIFY(QMetaObject::invokeMethod(toggle, "toggled"));
        QTRY_VERIFY(Autostart::isEnabled());
        QVERIFY(toggle->property("checked").toBool());
        QTest::qWait(400); // the switch's handle slides over
        screenshot(*window, QStringLiteral("preferences-start-at-login"));

        // The second pass removes the entry again and unchecks the switch.
        QVERIFY(QMetaObject::invokeMethod(toggle, "toggle"));
        QVERIFY(QMetaObject::invokeMethod(toggle, "toggled"));
        QTRY_VERIFY(!Autostart::isEnabled());
        QVERIFY(!toggle->property("checked").toBool());
    }
};

// Creates the application and runs each private slot of TestPanelQml in declaration order, each
// _data slot supplying rows to its test.
QTEST_MAIN(TestPanelQml)
#include "TestPanelQml.moc"
