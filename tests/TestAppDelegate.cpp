/*
 * Tests for AppDelegate built over fakes: a tray that records every symbol, message, tooltip and
 * menu, timers that fire only on request, and folders under a temporary directory announced as
 * mounted volumes. launch() hands the fakes to the delegate and keeps raw pointers to them, and
 * the tests then drive volume events, lifecycle states, menu entries and reopen requests, checking
 * the status icon's state machine, the choice between popup and window, and the one panel model
 * they share. Tests that need a sync under way sign in against a loopback port that refuses
 * connections, so the run starts, fails, and finishes within the test.
 */
#include "AppDelegate.h"
#include "PanelInstance.h"
#include "PanelPopup.h"
#include "PanelWindow.h"
#include "QmlSetup.h"
#include "TimerSource.h"
#include "TrayIcon.h"
#include "support/AwaitTask.h"
#include "support/SignedInAccount.h"
#include "support/TestEnvironment.h"

#include "account/AuthManager.h"
#include "common/Endpoints.h"
#include "media/DeviceDetector.h"
#include "panel/PanelModel.h"
#include "platform/VolumeSource.h"
#include "texts/LocalizationManager.h"
#include "upload/UploadNotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Timers that fire only when the test says so.
class FakeTimer : public Timer {
public:
    // Stores the settings and the tick without calling anything; time passes only when the test
    // calls fire().
    void start(int intervalMs, bool repeating, std::function<void()> tick) override {
        interval = intervalMs;
        this->repeating = repeating;
        m_tick = std::move(tick);
        active = true;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    // A one-shot timer is marked inactive before its tick runs, so a tick that starts it again
    // leaves it active.
    void fire() {
        if (!active)
            return;
        active = repeating;
        // The copy keeps the function alive while a restarting tick replaces m_tick.
        auto tick = m_tick; // the tick may restart this timer
        tick();
    }

    int interval = 0;
    bool repeating = false;
    bool active = false;

private:
    std::function<void()> m_tick;
};

class FakeTimerSource : public TimerSource {
public:
    // The caller owns the timer; the raw pointer kept here stays valid as long as the delegate
    // that received it.
    std::unique_ptr<Timer> createTimer() override {
        auto timer = std::make_unique<FakeTimer>();
        timers.push_back(timer.get());
        return timer;
    }
    // Fires the active timer of that interval; false when none runs.
    bool fire(int intervalMs) {
        // Timers are searched in creation order and only the first active one with that interval
        // fires, so each call advances one timer.
        for (FakeTimer* timer : timers) {
            if (timer->active && timer->interval == intervalMs) {
                timer->fire();
                return true;
            }
        }
        return false;
    }
    // Lists the intervals still running; the tests use an empty list to show that no timer is left
    // behind.
    QList<int> activeIntervals() const {
        QList<int> result;
        for (const FakeTimer* timer : timers)
            if (timer->active)
                result << timer->interval;
        return result;
    }

    std::vector<FakeTimer*> timers;
};

class FakeTray : public TrayIcon {
public:
    // Appends every symbol rather than keeping the last, so the tests can compare the whole
    // sequence of glyphs shown.
    void setSymbol(const QString& name) override { symbols << name; }
    void setVisible(bool visible) override { m_visible = visible; }
    bool isVisible() const override { return m_visible; }
    QRect geometry() const override { return {}; }
    void showMessage(const QString& title, const QString& body) override { messages << title << body; }
    void setToolTip(const QString& text) override { toolTip = text; }
    void setMenu(const QList<MenuEntry>& entries) override { menu = entries; }
    // Emits the tray's activated signal as a user's click would.
    void click() { activated(); }
    QStringList menuTexts() const {
        QStringList texts;
        for (const MenuEntry& entry : menu)
            texts << entry.text + (entry.enabled ? QString() : QStringLiteral(" (off)"));
        return texts;
    }

    QStringList symbols;
    QStringList messages;
    QString toolTip;
    QList<MenuEntry> menu;

private:
    bool m_visible = false;
};

// Plain folders stand in for mount points; mount and unmount announce them as the platform would.
class FakeVolumeSource : public VolumeSource {
public:
    // The list given here is what mountedVolumes reports at launch; volumes in it are announced by
    // no signal.
    explicit FakeVolumeSource(QStringList mounted) : m_mounted(std::move(mounted)) {}
    std::optional<QStringList> mountedVolumes() const override { return m_mounted; }
    // Updates the list before emitting, so a listener that asks mountedVolumes already sees the
    // new volume.
    void mount(const QString& path) {
        m_mounted << path;
        emit volumeMounted(path);
    }
    void unmount(const QString& path) {
        m_mounted.removeAll(path);
        emit volumeUnmounted(path);
    }

private:
    QStringList m_mounted;
};

// Reads the panel object the view's root QML item exposes; null when there is no view or no root
// item.
QObject* shownModel(QQuickView* view) {
    return view && view->rootObject() ? view->rootObject()->property("panel").value<QObject*>() : nullptr;
}

// Signed in over an account whose token requests are refused at once: a sync starts, and the run is under
// way until the event loop hears the refusal.
void signInOverAClosedPort(const TestEnvironment& env) {
    SignedInAccount account = SignedInAccount::withPlaceholders();
    // A run that meets the closed port gives up after the quick retries instead of waiting out an outage.
    account.config.outageWaitMinutes = 0;
    account.writeAndShare(env.applicationFolder());
    Q_ASSERT(AuthManager::shared().isAuthenticated());
    // Port 1 on the loopback address refuses connections at once, so requests fail fast instead of
    // timing out.
    Endpoints::overrideBaseUrlForTesting(QUrl(QStringLiteral("http://127.0.0.1:1")));
}

// Undoes the shared state signInOverAClosedPort set; the tests call it through a scope guard, so
// it also runs when a check returns early.
void restoreAccount() {
    Endpoints::overrideBaseUrlForTesting(QUrl());
    AuthManager::setSharedForTesting(nullptr);
}

} // namespace

// Lets IconState be a data column and a QFETCH value in the data-driven tests.
Q_DECLARE_METATYPE(IconState)

class TestAppDelegate : public QObject {
    Q_OBJECT

    struct Fixture {
        // The delegate owns the fakes; the raw pointers below are borrowed from it and tray is
        // null when launched without one.
        std::unique_ptr<AppDelegate> delegate;
        FakeTray* tray = nullptr;
        FakeTimerSource* timers = nullptr;
        FakeVolumeSource* volumes = nullptr;
    };

    // Volumes "A", "B" (with DCIM: DJI) and "plain" (without) under m_volumes.
    QString volume(const QString& name) const { return m_volumes.filePath(name); }

    // Names are turned into paths under the temporary directory before the volume source is built,
    // so mounted cards are known at launch. applicationDidFinishLaunching runs here, so every test
    // starts from the state launch settled on, and all launches share the one QML engine.
    Fixture launch(const QStringList& mounted, bool withTray) {
        Fixture f;
        QStringList paths;
        for (const QString& name : mounted)
            paths << volume(name);
        auto volumes = std::make_unique<FakeVolumeSource>(paths);
        auto timers = std::make_unique<FakeTimerSource>();
        std::unique_ptr<FakeTray> tray = withTray ? std::make_unique<FakeTray>() : nullptr;
        f.volumes = volumes.get();
        f.timers = timers.get();
        f.tray = tray.get();
        f.delegate = std::make_unique<AppDelegate>(std::move(tray), std::move(timers), std::move(volumes), &m_engine);
        f.delegate->applicationDidFinishLaunching();
        return f;
    }

private Q_SLOTS:
    // Built once for all tests: A has DCIM/100MEDIA with one media file, B has an empty DCIM,
    // plain has none.
    void initTestCase() {
        // Keep away from the desktop's session: notifications then have no service to reach.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        QVERIFY(m_volumes.isValid());
        for (const QString& name :
             {QStringLiteral("A/DCIM/100MEDIA"), QStringLiteral("B/DCIM"), QStringLiteral("plain")})
            QVERIFY(QDir(m_volumes.path()).mkpath(name));
        QFile media(m_volumes.filePath(QStringLiteral("A/DCIM/100MEDIA/DJI_0001.MP4")));
        QVERIFY(media.open(QIODevice::WriteOnly));
        // Resizing to 20 MiB (20971520 bytes) gives the file its size without writing its
        // contents.
        QVERIFY(media.resize(20 * 1024 * 1024)); // sparse
        QmlSetup::prepareEngine(m_engine);
    }

    // Steps: "mount:X", "unmount:X", "state:VALUE" (lifecycle), "elapse" (8 s).
    void iconStateMachine_data() {
        // expectedTimers is checked after the steps; an empty list means no timer, the revert
        // timer included, is left running.
        QTest::addColumn<QStringList>("mounted");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<IconState>("expectedState");
        QTest::addColumn<QStringList>("expectedSymbols"); // shown after launch
        QTest::addColumn<QList<int>>("expectedTimers");   // intervals still running

        const QString camera = QStringLiteral("camera");
        const QString cameraFill = QStringLiteral("camera.fill");
        const QString arrow = QStringLiteral("arrow.up.circle.fill");
        const QString tick = QStringLiteral("checkmark.circle.fill");
        const QString a = QStringLiteral("A");

        QTest::newRow("launch without devices")
            << QStringList{} << QStringList{} << IconState::disconnected << QStringList{camera} << QList<int>{};
        QTest::newRow("launch with a card")
            << QStringList{a} << QStringList{} << IconState::connectedIdle << QStringList{cameraFill} << QList<int>{};
        // The list starts with the symbol launch settled on, so an inserted card shows camera,
        // then camera.fill.
        QTest::newRow("card inserted") << QStringList{} << QStringList{"mount:A"} << IconState::connectedIdle
                                       << QStringList{camera, cameraFill} << QList<int>{};
        QTest::newRow("volume without DCIM changes nothing")
            << QStringList{} << QStringList{"mount:plain"} << IconState::disconnected << QStringList{camera}
            << QList<int>{};
        QTest::newRow("uploading is a still glyph")
            << QStringList{a} << QStringList{"state:uploading"} << IconState::uploading
            << QStringList{cameraFill, arrow} << QList<int>{};
        QTest::newRow("mount during upload keeps the run's glyph")
            << QStringList{a} << QStringList{"state:uploading", "mount:B"} << IconState::uploading
            << QStringList{cameraFill, arrow} << QList<int>{};
        // The last card leaving ends the upload glyph at once; the state goes by devices.
        QTest::newRow("unmount of the last card during upload")
            << QStringList{a} << QStringList{"state:uploading", "unmount:A"} << IconState::disconnected
            << QStringList{cameraFill, arrow, camera} << QList<int>{};
        QTest::newRow("unmount with a card left")
            << QStringList{a, "B"} << QStringList{"unmount:A"} << IconState::connectedIdle << QStringList{cameraFill}
            << QList<int>{};
        QTest::newRow("paused") << QStringList{a} << QStringList{"state:uploading", "state:paused"} << IconState::paused
                                << QStringList{cameraFill, arrow, QStringLiteral("pause.fill")} << QList<int>{};
        // Idle falls back by devices: with none mounted it shows camera again, as at launch.
        QTest::newRow("idle without a card")
            << QStringList{} << QStringList{"state:uploading", "state:idle"} << IconState::disconnected
            << QStringList{camera, arrow, camera} << QList<int>{};
        QTest::newRow("unknown value falls back by devices")
            << QStringList{a} << QStringList{"state:uploading", "state:"} << IconState::connectedIdle
            << QStringList{cameraFill, arrow, cameraFill} << QList<int>{};
        // "elapse" fires the one-shot revert timer, which leaves the tick for the glyph the
        // devices call for and ends with no timer running.
        QTest::newRow("completed reverts after 8 s")
            << QStringList{a} << QStringList{"state:uploading", "state:completed", "elapse"} << IconState::connectedIdle
            << QStringList{cameraFill, arrow, tick, cameraFill} << QList<int>{};
        // The unmount adds no symbol while the tick shows; the revert then picks disconnected
        // because no card is left.
        QTest::newRow("completed, card gone, reverts to disconnected")
            << QStringList{a} << QStringList{"state:completed", "unmount:A", "elapse"} << IconState::disconnected
            << QStringList{cameraFill, tick, camera} << QList<int>{};
        // Uploading stops the revert timer, so "elapse" finds none to fire and the arrow stays.
        QTest::newRow("completed then uploading within 8 s never reverts")
            << QStringList{a} << QStringList{"state:completed", "state:uploading", "elapse"} << IconState::uploading
            << QStringList{cameraFill, tick, arrow} << QList<int>{};
    }
    void iconStateMachine() {
        QFETCH(QStringList, mounted);
        QFETCH(QStringList, steps);
        QFETCH(IconState, expectedState);
        QFETCH(QStringList, expectedSymbols);
        QFETCH(QList<int>, expectedTimers);
        TestEnvironment env;

        Fixture f = launch(mounted, true);
        // Earlier symbols from launch are dropped so each row's expectation starts at the settled
        // one.
        f.tray->symbols = f.tray->symbols.mid(f.tray->symbols.size() - 1); // what launch settled on
        // The text before the first colon is the verb and all after it the argument, which may be
        // empty, as in "state:".
        for (const QString& step : std::as_const(steps)) {
            const QString verb = step.section(QLatin1Char(':'), 0, 0);
            const QString argument = step.section(QLatin1Char(':'), 1);
            // The icon follows the detector, which applies a volume event on the next turn of the event loop.
            if (verb == QLatin1String("mount")) {
                f.volumes->mount(volume(argument));
                QCoreApplication::processEvents();
            } else if (verb == QLatin1String("unmount")) {
                f.volumes->unmount(volume(argument));
                QCoreApplication::processEvents();
            } else if (verb == QLatin1String("state"))
                UploadNotificationCenter::shared()->postLifecycleState(argument);
            else if (verb == QLatin1String("elapse"))
                f.timers->fire(StatusIconController::revertToIdleMs);
        }
        // The state and the symbols are read before termination, which must then leave no timer
        // running.
        QCOMPARE(f.delegate->statusIcon().currentIconState(), expectedState);
        QCOMPARE(f.tray->symbols, expectedSymbols);
        QCOMPARE(f.timers->activeIntervals(), expectedTimers);
        // Termination stops every timer the delegate started, including one a row left running.
        f.delegate->applicationWillTerminate();
        QCOMPARE(f.timers->activeIntervals(), QList<int>{});
    }

    // A wait for Drive and a run's error have glyphs of their own; the error lasts until the next run.
    // Steps: "state:VALUE", "wait:0|1", "error:TEXT" (empty: none).
    void iconStatesOfARun_data() {
        // The controller is built alone here, so only its last symbol is checked, not the whole
        // sequence.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<IconState>("expectedState");
        QTest::addColumn<QString>("expectedSymbol");
        const QString wait = QStringLiteral("arrow.triangle.2.circlepath");
        const QString warning = QStringLiteral("exclamationmark.triangle.fill");
        QTest::newRow("waiting for Drive")
            << QStringList{"state:uploading", "wait:1"} << IconState::waitingForDrive << wait;
        QTest::newRow("Drive back") << QStringList{"state:uploading", "wait:1", "wait:0"} << IconState::uploading
                                    << QStringLiteral("arrow.up.circle.fill");
        QTest::newRow("stopped on an error")
            << QStringList{"state:uploading", "state:idle", "error:Drive refused"} << IconState::error << warning;
        // A completed state after an error keeps the warning rather than showing the tick.
        QTest::newRow("error outlives the completed tick")
            << QStringList{"state:uploading", "error:failed 1", "state:completed"} << IconState::error << warning;
        QTest::newRow("next run clears the error") << QStringList{"error:Drive refused", "state:uploading"}
                                                   << IconState::uploading << QStringLiteral("arrow.up.circle.fill");
        // An empty error text clears the error, and the state falls back by devices, here a
        // connected card.
        QTest::newRow("error cleared") << QStringList{"error:x", "error:"} << IconState::connectedIdle
                                       << QStringLiteral("camera.fill");
    }
    void iconStatesOfARun() {
        QFETCH(QStringList, steps);
        QFETCH(IconState, expectedState);
        QFETCH(QString, expectedSymbol);
        FakeTray tray;
        FakeTimerSource timers;
        // The callback reports a card as always connected, so fallbacks land on connectedIdle
        // rather than disconnected.
        StatusIconController icon(&tray, timers, [] { return true; });
        icon.launched();
        for (const QString& step : std::as_const(steps)) {
            const QString verb = step.section(QLatin1Char(':'), 0, 0);
            const QString argument = step.section(QLatin1Char(':'), 1);
            if (verb == QLatin1String("state"))
                icon.lifecycleStateChanged(argument);
            else if (verb == QLatin1String("wait"))
                icon.setWaitingForDrive(argument == QLatin1String("1"));
            else if (verb == QLatin1String("error"))
                icon.setError(argument);
        }
        QCOMPARE(icon.currentIconState(), expectedState);
        QCOMPARE(tray.symbols.last(), expectedSymbol);
    }

    // The tooltip says what happens; the menu reaches the panel, the run and the application.
    void trayToolTipAndMenu() {
        TestEnvironment env;
        LocalizationManager::shared().setCurrentLanguageId(QStringLiteral("en"));
        Fixture f = launch({QStringLiteral("A")}, true);
        QCOMPARE(f.tray->toolTip, QStringLiteral("Tidemark — 1 card connected"));
        // Eject entries only where UDisks2 runs (the panel's own test covers them).
        QStringList expected{"Open Tidemark", "Pause Upload (off)"};
        // Eject entries and their separator depend on the cards the model can eject on this
        // machine, so the expected list is built from them.
        const auto cards = f.delegate->panel().model().ejectableCards();
        if (!cards.isEmpty())
            expected << QString();
        for (const auto& card : cards)
            expected << "Eject " + card.second;
        expected << QString() << "Preferences…"
                 << "Quit Tidemark";
        QCOMPARE(f.tray->menuTexts(), expected);
        // Hidden first, so the first menu entry has something to show.
        f.delegate->popover()->hide();
        f.tray->menu.first().triggered();
        QVERIFY(f.delegate->popover()->isShown());
        QSignalSpy preferences(&f.delegate->panel().model(), &PanelModel::preferencesRequested);
        // The entry before the last one is the preferences entry; the last one quits.
        f.tray->menu[f.tray->menu.size() - 2].triggered();
        QCOMPARE(preferences.size(), 1);

        // Tooltip and menu texts are rebuilt on a language change without a new launch.
        LocalizationManager::shared().setCurrentLanguageId(QStringLiteral("zh-Hans"));
        QCOMPARE(f.tray->toolTip, QStringLiteral("Tidemark — 已连接 1 张存储卡"));
        QCOMPARE(f.tray->menu.first().text, QStringLiteral("打开 Tidemark"));
        // English again, so later tests see the texts they compare.
        LocalizationManager::shared().setCurrentLanguageId(QStringLiteral("en"));
    }

    void launchChoosesTheContainer_data() {
        QTest::addColumn<QStringList>("mounted");
        QTest::addColumn<bool>("withTray");
        QTest::addColumn<bool>("expectPopup");

        QTest::newRow("card connected: popup") << QStringList{"A"} << true << true;
        QTest::newRow("no card: window") << QStringList{} << true << false;
        // Without a tray host the window is used even when a card is mounted.
        QTest::newRow("no tray host: window even with a card") << QStringList{"A"} << false << false;
    }
    void launchChoosesTheContainer() {
        QFETCH(QStringList, mounted);
        QFETCH(bool, withTray);
        QFETCH(bool, expectPopup);
        TestEnvironment env;
        LocalizationManager::shared().setCurrentLanguageId(QStringLiteral("en"));

        Fixture f = launch(mounted, withTray);
        // popover() may be null when no popup was made, so it is checked before isShown.
        QCOMPARE(f.delegate->popover() && f.delegate->popover()->isShown(), expectPopup);
        QCOMPARE(f.delegate->mainWindow() != nullptr, !expectPopup);
        if (!expectPopup) {
            QVERIFY(f.delegate->mainWindow()->isVisible());
            QCOMPARE(f.delegate->mainWindow()->title(), QStringLiteral("Tidemark Control Center"));
            // The window and the popup are the same size.
            QCOMPARE(f.delegate->mainWindow()->size(), QSize(440, 645));
            QCOMPARE(f.delegate->mainWindow()->status(), QQuickView::Ready);
        } else {
            QCOMPARE(f.delegate->popover()->size(), QSize(440, 645));
            QCOMPARE(f.delegate->popover()->status(), QQuickView::Ready);
            QVERIFY(f.delegate->popover()->flags() & Qt::FramelessWindowHint);
        }
    }

    // A tray host that appears after start-up: the icon shows the current state, and the popup becomes the panel's
    // place for the next launch.
    void lateTrayJoinsTheWindow() {
        TestEnvironment env;
        Fixture f = launch({QStringLiteral("A")}, false);
        QVERIFY(f.delegate->mainWindow() && f.delegate->mainWindow()->isVisible());
        auto tray = std::make_unique<FakeTray>();
        FakeTray* shown = tray.get();
        // The tray arrives after launch and must show the glyph for the current state, card A
        // being mounted.
        f.delegate->attachTray(std::move(tray));
        QCOMPARE(shown->symbols.last(), QStringLiteral("camera.fill"));
        QVERIFY(shown->isVisible() && !shown->menu.isEmpty());
        // Once a tray exists, a reopen after the window closes shows the popup instead.
        f.delegate->mainWindow()->close();
        QVERIFY(f.delegate->applicationShouldHandleReopen());
        QVERIFY(f.delegate->popover() && f.delegate->popover()->isShown());
    }

    // A click toggles the popup; another launch only ever shows it.
    void trayClickTogglesAndReopenShowsThePopup() {
        TestEnvironment env;
        Fixture f = launch({QStringLiteral("A")}, true);
        PanelPopup* popup = f.delegate->popover();
        QVERIFY(popup->isShown());
        // A reopen while the popup is shown keeps it shown; only the tray click toggles it.
        QVERIFY(f.delegate->applicationShouldHandleReopen());
        QVERIFY(popup->isShown());
        f.tray->click();
        QVERIFY(!popup->isShown());
        QVERIFY(f.delegate->applicationShouldHandleReopen());
        QVERIFY(popup->isShown());
        // Reopening from the tray never creates the window.
        QCOMPARE(f.delegate->mainWindow(), nullptr);
    }

    void windowIsBroughtForwardOrReplacedWhenClosed() {
        TestEnvironment env;
        Fixture f = launch({}, false);
        PanelWindow* first = f.delegate->mainWindow();
        // A reopen while the window is open returns the same window, not a new one.
        f.delegate->applicationShouldHandleReopen();
        QCOMPARE(f.delegate->mainWindow(), first);
        // The title follows the interface language.
        LocalizationManager::shared().setCurrentLanguageId(QStringLiteral("en"));
        QCOMPARE(first->title(), QStringLiteral("Tidemark Control Center"));
        LocalizationManager::shared().setCurrentLanguageId(QStringLiteral("zh-Hans"));
        QCOMPARE(first->title(), QStringLiteral("Tidemark 控制中心"));
        first->close();
        // The window shown after the close takes its title from the current language.
        f.delegate->showMainWindow();
        QVERIFY(f.delegate->mainWindow()->isVisible());
        QCOMPARE(f.delegate->mainWindow()->title(), QStringLiteral("Tidemark 控制中心"));
        LocalizationManager::shared().setCurrentLanguageId(QStringLiteral("en"));
    }

    // The popup and the window show one model; a window reopened, or the popup shown, during a run shows it.
    void popupAndWindowShowOneModel() {
        TestEnvironment env;
        signInOverAClosedPort(env);
        const auto restore = qScopeGuard([] { restoreAccount(); });
        Fixture f = launch({QStringLiteral("A")}, true);
        PanelModel& model = f.delegate->panel().model();
        // The model reads the delegate's own detector, so both containers follow the same volumes.
        QCOMPARE(&model.detector(), &f.delegate->detector());
        QCOMPARE(shownModel(f.delegate->popover()), &model);
        f.delegate->showMainWindow();
        PanelWindow* window = f.delegate->mainWindow();
        QCOMPARE(shownModel(window), &model);
        // Waits up to 10 s for the scan of card A to find its media file before a sync can start.
        QTRY_VERIFY_WITH_TIMEOUT(!model.isScanning() && !model.allScannedItems().isEmpty(), 10000);

        // A run under way; the window closes (the tray keeps the app), and the popup shows that run.
        QSignalSpy finished(&model, &PanelModel::syncFinished);
        // The run starts but cannot reach Drive through the refused port; it stays under way until
        // that failure is heard.
        model.startSyncSelectedItems();
        QVERIFY(model.isSyncRunning());
        window->close();
        QVERIFY(!window->isVisible());
        // With a tray present, closing the window during a run asks nothing.
        QVERIFY(!model.showQuitConfirm());
        f.delegate->popover()->hide();
        // The window took activation from the popup, which counts as a click outside for a moment.
        QTRY_VERIFY(!f.delegate->popover()->justClosedByClickOutside());
        // The popup shown on reopen binds the model whose run is still under way.
        QVERIFY(f.delegate->applicationShouldHandleReopen());
        QVERIFY(f.delegate->popover()->isShown());
        QCOMPARE(shownModel(f.delegate->popover()), &model);
        f.delegate->showMainWindow();
        QCOMPARE(shownModel(f.delegate->mainWindow()), &model);
        // Waits for the failing run to end, so nothing of it outlives the test.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 90000);
    }

    // Without a tray, closing the window would quit: during a run the panel asks first and the window stays.
    void closingTheOnlyWindowDuringARunAsks() {
        TestEnvironment env;
        signInOverAClosedPort(env);
        const auto restore = qScopeGuard([] { restoreAccount(); });
        Fixture f = launch({QStringLiteral("A")}, false);
        PanelModel& model = f.delegate->panel().model();
        PanelWindow* window = f.delegate->mainWindow();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isScanning() && !model.allScannedItems().isEmpty(), 10000);

        QSignalSpy finished(&model, &PanelModel::syncFinished);
        model.startSyncSelectedItems();
        // Without a tray this close would quit, so during the run it is refused and a confirmation
        // is asked for instead.
        window->close();
        QVERIFY(window->isVisible());
        QVERIFY(model.showQuitConfirm());
        // After the run ends, the confirmation is dismissed so the next close is not asked about.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 90000);
        model.setShowQuitConfirm(false);
        // Nothing runs: the window closes as asked.
        window->close();
        QVERIFY(!window->isVisible());
    }

    void notificationsFallBackToTheTray() {
        TestEnvironment env;
        Fixture f = launch({}, true);
        // No notification service is reachable (see initTestCase), so the message goes to the
        // tray; QTRY keeps the event loop turning until it arrives.
        AppDelegate::sendNotification(QStringLiteral("title"), QStringLiteral("body"));
        QTRY_COMPARE(f.tray->messages, (QStringList{QStringLiteral("title"), QStringLiteral("body")}));
    }

private:
    // One temporary directory serves every test as the volumes' parent and is removed with the
    // test object.
    QTemporaryDir m_volumes;
    QQmlEngine m_engine;
};

QTEST_MAIN(TestAppDelegate)
#include "TestAppDelegate.moc"
