#include "QmlSetup.h"

#include "account/AuthError.h"
#include "account/AuthManager.h"
#include "account/SyncSettings.h"
#include "panel/SettingsForm.h"
#include "texts/LocalizationManager.h"

#include "support/AwaitTask.h"
#include "support/ScreenshotScheme.h"
#include "support/SignedInAccount.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace {

QString screenshotFolder() {
    return QDir(QStringLiteral(TIDEMARK_BIN_DIR "/../screenshots")).absolutePath();
}

QString describe(QQuickItem* item) {
    QString text = item->property("text").toString();
    return QStringLiteral("%1 '%2'").arg(QString::fromLatin1(item->metaObject()->className()), text.left(60));
}

// Every visible item that pokes out of the window sideways, and every text cut short.
void collectMisfits(QQuickItem* item, qreal windowWidth, QStringList& misfits) {
    if (!item->isVisible() || item->opacity() == 0)
        return;
    if (item->width() > 0 && item->height() > 0) {
        const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (area.left() < -0.5 || area.right() > windowWidth + 0.5)
            misfits << QStringLiteral("%1 spans x %2..%3 of a %4 window")
                           .arg(describe(item))
                           .arg(area.left())
                           .arg(area.right())
                           .arg(windowWidth);
        if (item->inherits("QQuickText") && item->property("truncated").toBool())
            misfits << QStringLiteral("%1 is cut short").arg(describe(item));
    }
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        collectMisfits(child, windowWidth, misfits);
}

// Visible, enabled controls that take the focus from the Tab key. A stop inside one is a part of that control (a
// spin box's editor takes the focus for it).
void collectTabStops(QQuickItem* item, QList<QQuickItem*>& stops) {
    if (!item->isVisible() || !item->isEnabled())
        return;
    if (item->activeFocusOnTab() && item->width() > 0) {
        stops << item;
        return;
    }
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children)
        collectTabStops(child, stops);
}

QQuickItem* findFlickable(QQuickItem* item) {
    if (item->inherits("QQuickFlickable"))
        return item;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findFlickable(child))
            return found;
    }
    return nullptr;
}

} // namespace

// The preferences window in each state it can show, in both languages: every visible control inside the
// 480-point window and no text cut, Tab through every control in reading order with a visible focus ring, and a
// screenshot of each state (preferences-<state>-<language>.png).
class TestPreferencesQml : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenshotScheme> m_scheme;
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<QQmlEngine> m_engine;

    LocalizationManager& loc() { return LocalizationManager::shared(); }

    // Signed in with placeholders shaped like a client, never real ones; an engine that binds to that store.
    void freshEngine(const QString& language) {
        loc().setCurrentLanguageId(language);
        m_engine.reset();
        SignedInAccount account = SignedInAccount::withPlaceholders();
        account.config.userEmail = QStringLiteral("pilot@example.com");
        QVERIFY(account.writeAndShare(m_env->applicationFolder()));
        m_engine = std::make_unique<QQmlEngine>();
        QmlSetup::prepareEngine(*m_engine);
    }

    std::unique_ptr<QQuickWindow> openWindow() {
        QQmlComponent component(m_engine.get(), QmlSetup::preferencesWindowSource());
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
        if (!window)
            qWarning("%s", qPrintable(component.errorString()));
        return window;
    }

    static SettingsForm* formOf(QQuickWindow& window) {
        const QList<QQuickItem*> children = window.contentItem()->childItems();
        for (QQuickItem* child : children) {
            if (auto* form = child->property("form").value<SettingsForm*>())
                return form;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QVERIFY(QDir().mkpath(screenshotFolder()));
        m_scheme = std::make_unique<ScreenshotScheme>();
        QTRY_VERIFY_WITH_TIMEOUT(m_scheme->isReady(), 10000);
        m_env = std::make_unique<TestEnvironment>();
    }
    void cleanupTestCase() {
        m_engine.reset();
        m_scheme.reset();
        AuthManager::setSharedForTesting(nullptr);
    }

    void fits_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("state");
        for (const char* language : {"en", "zh-Hans"}) {
            for (const char* state : {"signed-in", "saved", "signed-out", "no-browser", "port-taken"})
                QTest::addRow("%s %s", state, language) << QString::fromLatin1(language) << QString::fromLatin1(state);
        }
    }
    // The states that add a line: both confirmations at once, the address of a sign-in whose browser did not
    // start (it waits on 127.0.0.1:8085, or another port while a program holds that one).
    void fits() {
        QFETCH(QString, language);
        QFETCH(QString, state);
        freshEngine(language);
        AuthManager& auth = AuthManager::shared();
        std::unique_ptr<QQuickWindow> window = openWindow();
        QVERIFY(window);
        QCOMPARE(window->width(), 480);
        window->show();
        SettingsForm* form = formOf(*window);
        QVERIFY(form);

        QTcpServer otherProgram;
        if (state != QLatin1String("signed-in") && state != QLatin1String("saved"))
            auth.signOut();
        if (state == QLatin1String("saved")) {
            form->saveCredentials();
            form->saveTargetSettings();
            QVERIFY(!form->targetSavedMessage().isEmpty());
        }
        if (state == QLatin1String("no-browser")) {
            form->triggerOAuth();
            QTRY_VERIFY(!form->authorizationUrl().isEmpty());
            QVERIFY(!form->browserOpened());
        }
        if (state == QLatin1String("port-taken")) {
            // Another program on the usual port: the sign-in waits on another one.
            QVERIFY(otherProgram.listen(QHostAddress::LocalHost, AuthManager::callbackPort));
            form->triggerOAuth();
            QTRY_VERIFY(!form->authorizationUrl().isEmpty());
            QVERIFY(!form->authorizationUrl().contains(QStringLiteral("127.0.0.1%3A8085")));
            QVERIFY(form->errorMessage().isEmpty());
        }

        // The whole form at once for the screenshot; the width is what the check is about.
        window->resize(480, 1000);
        QTRY_COMPARE(window->height(), 1000);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(100); // the layout settles over a few frames
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        const QString name =
            QStringLiteral("%1/preferences-%2-%3%4.png")
                .arg(screenshotFolder(), state, loc().isEnglish() ? "en" : "zh", ScreenshotScheme::suffix());
        QVERIFY2(image.save(name), qPrintable(name));
        QStringList misfits;
        collectMisfits(window->contentItem(), window->width(), misfits);
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));

        if (state == QLatin1String("no-browser")) {
            form->cancelSignIn();
            QTRY_VERIFY(!form->isAuthenticating());
            QCOMPARE(form->errorMessage(), QString());
        }
    }

    // A language switch renames the open window at once.
    void titleFollowsTheLanguage() {
        freshEngine(QStringLiteral("en"));
        std::unique_ptr<QQuickWindow> window = openWindow();
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("Tidemark Preferences"));
        loc().setCurrentLanguageId(QStringLiteral("zh-Hans"));
        QCOMPARE(window->title(), QStringLiteral("Tidemark ") + loc().preferencesTitle());
        QVERIFY(window->title() != QStringLiteral("Tidemark Preferences"));
    }

    void spinBoxes_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("input"); // a key, or "=" and what is typed
        QTest::addColumn<int>("applied");
        QTest::addColumn<QString>("shown");
        QTest::newRow("threshold up") << "threshold" << 10 << "Up" << 11 << "11 MB";
        QTest::newRow("threshold never below 1") << "threshold" << 1 << "Down" << 1 << "1 MB";
        QTest::newRow("threshold typed") << "threshold" << 10 << "=25" << 25 << "25 MB";
        QTest::newRow("threshold typed beyond 100") << "threshold" << 10 << "=250" << 100 << "100 MB";
        QTest::newRow("threshold read beyond 100, stepped") << "threshold" << 150 << "Down" << 100 << "100 MB";
        QTest::newRow("speed up from unlimited") << "speed" << 0 << "Up" << 1 << "1 MB/s";
        QTest::newRow("speed up by 5 from 10") << "speed" << 10 << "Up" << 15 << "15 MB/s";
        QTest::newRow("speed down by 10 from 60") << "speed" << 60 << "Down" << 50 << "50 MB/s";
        QTest::newRow("speed typed") << "speed" << 0 << "=7" << 7 << "7 MB/s";
        QTest::newRow("speed typed one above") << "speed" << 10 << "=11" << 11 << "11 MB/s";
        QTest::newRow("speed typed 0") << "speed" << 20 << "=0" << 0 << "Unlimited";
    }
    // The two numbers are spin boxes: an arrow key steps (the speed limit in the form's uneven steps), a typed
    // value is taken on Return, each applied at once without a save.
    void spinBoxes() {
        QFETCH(QString, box);
        QFETCH(int, stored);
        QFETCH(QString, input);
        QFETCH(int, applied);
        QFETCH(QString, shown);
        freshEngine(QStringLiteral("en"));
        SyncSettings& settings = AuthManager::shared().settings();
        const bool threshold = box == QLatin1String("threshold");
        if (threshold)
            settings.setMinVideoSizeMB(stored);
        else
            settings.setUploadSpeedLimitMBps(stored);
        std::unique_ptr<QQuickWindow> window = openWindow();
        QVERIFY(window);
        window->resize(480, 1000);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QList<QQuickItem*> stops;
        collectTabStops(window->contentItem(), stops);
        const auto spin = std::find_if(stops.begin(), stops.end(), [&](QQuickItem* item) {
            return item->inherits("QQuickSpinBox") &&
                   item->property("name").toString() ==
                       (threshold ? loc().junkFilterThresholdLabel() : loc().uploadSpeedLimitLabel());
        });
        QVERIFY(spin != stops.end());
        QQuickItem* editor = (*spin)->property("contentItem").value<QQuickItem*>();
        QVERIFY(editor);
        QCOMPARE(editor->property("text").toString(),
                 threshold ? QStringLiteral("%1 MB").arg(stored) : (*spin)->property("displayText").toString());
        (*spin)->forceActiveFocus(Qt::TabFocusReason);
        if (input.startsWith(QLatin1Char('='))) {
            QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
            for (const QChar digit : input.mid(1))
                QTest::keyClick(window.get(), digit.toLatin1());
            QTest::keyClick(window.get(), Qt::Key_Return);
        } else {
            QTest::keyClick(window.get(), input == QLatin1String("Up") ? Qt::Key_Up : Qt::Key_Down);
        }
        if (threshold)
            QCOMPARE(settings.getMinVideoSizeMB(), applied);
        else
            QCOMPARE(settings.getUploadSpeedLimitMBps(), double(applied));
        QCOMPARE(editor->property("text").toString(), shown);
    }

    void tabOrder_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("height");
        QTest::newRow("en") << QStringLiteral("en") << 1000;
        QTest::newRow("zh") << QStringLiteral("zh-Hans") << 1000;
        QTest::newRow("en, scrolled") << QStringLiteral("en") << 460;
        QTest::newRow("zh, scrolled") << QStringLiteral("zh-Hans") << 460;
    }
    // Tab visits every control once, top to bottom and left to right within a row, each showing its focus; at
    // the window's first size the form scrolls to keep the focused control in view.
    void tabOrder() {
        QFETCH(QString, language);
        QFETCH(int, height);
        freshEngine(language);
        std::unique_ptr<QQuickWindow> window = openWindow();
        QVERIFY(window);
        window->resize(480, height);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->grabWindow();
        QList<QQuickItem*> expected;
        collectTabStops(window->contentItem(), expected);
        QVERIFY(expected.size() > 10);
        QQuickItem* const flickable = findFlickable(window->contentItem());
        QVERIFY(flickable);
        auto* const form = flickable->property("contentItem").value<QQuickItem*>();
        QVERIFY(form);

        QList<QQuickItem*> visited;
        QHash<QQuickItem*, QRectF> places; // in the scrolled form
        for (int step = 0; step < 2 * expected.size(); ++step) {
            QTest::keyClick(window.get(), Qt::Key_Tab);
            QQuickItem* const reached = window->activeFocusItem();
            QQuickItem* focused = reached;
            // A field's inner editor holds the focus for its control.
            while (focused && !expected.contains(focused))
                focused = focused->parentItem();
            QVERIFY2(focused, qPrintable(QStringLiteral("Tab reached %1, not a control of the form")
                                             .arg(reached ? describe(reached) : QStringLiteral("nothing"))));
            if (visited.contains(focused))
                break;
            // Buttons draw a ring on visual focus; a field shows its focus frame (the style's) while it has focus.
            const QVariant visualFocus = focused->property("visualFocus");
            QVERIFY2(visualFocus.isValid() ? visualFocus.toBool() : focused->hasActiveFocus(),
                     qPrintable(describe(focused) + " shows no focus"));
            const QRectF shown = focused->mapRectToItem(flickable, QRectF(0, 0, focused->width(), focused->height()));
            QVERIFY2(shown.top() >= 0 && shown.bottom() <= flickable->height(),
                     qPrintable(QStringLiteral("%1 has the focus at y %2..%3, outside the %4 in view")
                                    .arg(describe(focused))
                                    .arg(shown.top())
                                    .arg(shown.bottom())
                                    .arg(flickable->height())));
            places.insert(focused, focused->mapRectToItem(form, QRectF(0, 0, focused->width(), focused->height())));
            visited << focused;
        }
        QStringList missed;
        for (QQuickItem* item : std::as_const(expected)) {
            if (!visited.contains(item))
                missed << describe(item);
        }
        QVERIFY2(missed.isEmpty(), qPrintable("Tab never reaches: " + missed.join(QStringLiteral(", "))));
        // Reading order from the first control on: each next one further right on the same line (their heights
        // overlap), or on a lower line.
        const auto area = [&places](QQuickItem* item) { return places.value(item); };
        const auto first = std::min_element(visited.begin(), visited.end(), [&](QQuickItem* a, QQuickItem* b) {
            return std::pair(area(a).top(), area(a).left()) < std::pair(area(b).top(), area(b).left());
        });
        std::rotate(visited.begin(), first, visited.end());
        for (qsizetype i = 1; i < visited.size(); ++i) {
            const QRectF before = area(visited[i - 1]);
            const QRectF after = area(visited[i]);
            const bool sameLine = after.top() < before.bottom() && before.top() < after.bottom();
            const bool inOrder = sameLine ? after.left() > before.left() : after.top() > before.top();
            QVERIFY2(inOrder,
                     qPrintable(describe(visited[i]) + " comes after " + describe(visited[i - 1]) + " out of order"));
        }
    }
};

QTEST_MAIN(TestPreferencesQml)
#include "TestPreferencesQml.moc"
