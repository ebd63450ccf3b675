/*
 * Runs DesktopNotifier against a fake notification server exported on a private D-Bus, and against
 * no server at all. The fake records every Notify call and advertises chosen capabilities, which
 * decide whether the body is markup-escaped and whether action buttons are sent or replaced by a
 * hint in the body. Where no service owns the notifications name, the notifier's fallback callback
 * receives title and body. Each row uses its own named connection and drops it at the end, freeing
 * the service name for the next row.
 */
#include "platform/DesktopNotifier.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QTest>

// Stands in for the desktop notifications service: exported slots become the interface's methods
// and ActionInvoked its signal.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Reported as given by GetCapabilities.
    explicit FakeNotificationServer(QStringList capabilities) : m_capabilities(std::move(capabilities)) {}

    struct Notice {
        QString appName, icon, summary, body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };
    // Each Notify call in arrival order; tests poll its size.
    QList<Notice> received;

public Q_SLOTS:
    QStringList GetCapabilities() { return m_capabilities; }
    // replacesId is ignored, so every call adds a new entry.
    uint Notify(const QString& appName, uint /*replacesId*/, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        received.append({appName, icon, summary, body, actions, hints, timeout});
        // The id is the 1-based count of notices so far, so a row's first notice gets id 1.
        return received.size();
    }

Q_SIGNALS:
    // Reaches the bus only when the object is exported with ExportAllSignals.
    void ActionInvoked(uint id, const QString& actionKey);

private:
    QStringList m_capabilities;
};

class TestDesktopNotifier : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // One bus for all rows; if dbus-daemon cannot start, every test of the class is skipped.
        m_bus = std::make_unique<PrivateBus>();
        if (!m_bus->isRunning())
            QSKIP("dbus-daemon is not available");
    }

    void notificationReachesTheServerOrTheFallback_data() {
        QTest::addColumn<bool>("serverRuns");
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("expectedBody");

        // Non-ASCII text containing <, & and >, which a markup server would read as tags and
        // entities.
        const QString body = QStringLiteral("成功上传 2 个文件 <DJI_0001 & DJI_0002>");
        QTest::newRow("plain text server")
            << true << QStringList{QStringLiteral("body"), QStringLiteral("sound")} << body;
        QTest::newRow("markup server: body escaped")
            << true << QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
            << QStringLiteral("成功上传 2 个文件 &lt;DJI_0001 &amp; DJI_0002&gt;");
        // With no server nothing is registered and the fallback must get the raw body, so
        // expectedBody goes unused.
        QTest::newRow("no notification service") << false << QStringList{} << QString();
    }
    void notificationReachesTheServerOrTheFallback() {
        QFETCH(bool, serverRuns);
        QFETCH(QStringList, capabilities);
        QFETCH(QString, expectedBody);
        const QString title = QStringLiteral("同步完成");
        const QString body = QStringLiteral("成功上传 2 个文件 <DJI_0001 & DJI_0002>");

        FakeNotificationServer server(capabilities);
        // A per-row name, so rows never share a connection.
        const QString connectionName = QStringLiteral("notifications-%1").arg(QTest::currentDataTag());
        if (serverRuns) {
            QDBusConnection bus = QDBusConnection::connectToBus(m_bus->address(), connectionName);
            QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                       QDBusConnection::ExportAllSlots));
            QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
        }

        // Made after the fake is registered, so it meets the row's server, or none.
        std::unique_ptr<DesktopNotifier> notifier = DesktopNotifier::create();
        QStringList fallback;
        // Records what the notifier hands over when it cannot notify.
        notifier->setFallback([&](const QString& t, const QString& b) { fallback << t << b; });
        notifier->sendNotification(title, body);

        if (serverRuns) {
            QTRY_COMPARE(server.received.size(), 1);
            const auto& notice = server.received.first();
            // The request must name the app, carry an icon and ask for the new-message sound hint.
            QCOMPARE(notice.appName, QStringLiteral("Tidemark"));
            QCOMPARE(notice.summary, title);
            QCOMPARE(notice.body, expectedBody);
            QCOMPARE(notice.hints.value(QStringLiteral("sound-name")).toString(),
                     QStringLiteral("message-new-instant"));
            QVERIFY(!notice.icon.isEmpty());
            QVERIFY(fallback.isEmpty());
            // Releases the service name so the next row's fake can claim it.
            QDBusConnection::disconnectFromBus(connectionName);
        } else {
            // Polled, as the fallback may run after sendNotification returns.
            QTRY_COMPARE(fallback, (QStringList{title, body}));
        }
    }

    // Buttons where the server shows them, and the press comes back; otherwise the body says what to do.
    void noticeOffersButtonsWhereTheServerHasThem_data() {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QStringList>("expectedActions");
        QTest::addColumn<QString>("expectedBody");
        QTest::newRow("server with actions") << QStringList{QStringLiteral("body"), QStringLiteral("actions")}
                                             << QStringList{QStringLiteral("eject"), QStringLiteral("Eject"),
                                                            QStringLiteral("open"), QStringLiteral("Open")}
                                             << QStringLiteral("143 media in Drive");
        QTest::newRow("server without actions") << QStringList{QStringLiteral("body")} << QStringList{}
                                                << QStringLiteral("143 media in Drive\nEject it from Tidemark's menu.");
    }
    void noticeOffersButtonsWhereTheServerHasThem() {
        QFETCH(QStringList, capabilities);
        QFETCH(QStringList, expectedActions);
        QFETCH(QString, expectedBody);

        FakeNotificationServer server(capabilities);
        const QString connectionName = QStringLiteral("actions-%1").arg(QTest::currentDataTag());
        QDBusConnection bus = QDBusConnection::connectToBus(m_bus->address(), connectionName);
        QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));

        std::unique_ptr<DesktopNotifier> notifier = DesktopNotifier::create();
        QStringList pressed;
        // Fields in order: title, body, actions as key and label, the text used where the server
        // has no buttons, and the callback that receives the pressed key.
        DesktopNotifier::Notice notice{
            QStringLiteral("SD_CARD: safe to format"),
            QStringLiteral("143 media in Drive"),
            {{QStringLiteral("eject"), QStringLiteral("Eject")}, {QStringLiteral("open"), QStringLiteral("Open")}},
            QStringLiteral("Eject it from Tidemark's menu."),
            [&pressed](const QString& key) { pressed << key; }};
        notifier->sendNotice(notice);
        QTRY_COMPARE(server.received.size(), 1);
        // Actions go out flattened as key, label, key, label.
        QCOMPARE(server.received.first().actions, expectedActions);
        QCOMPARE(server.received.first().body, expectedBody);

        if (!expectedActions.isEmpty()) {
            // Another notice's button is not ours.
            Q_EMIT server.ActionInvoked(7, QStringLiteral("open"));
            // The notice got id 1 from Notify, so only this press reaches the callback.
            Q_EMIT server.ActionInvoked(1, QStringLiteral("eject"));
            QTRY_COMPARE(pressed, QStringList{QStringLiteral("eject")});
        }
        // Frees the name and connection for the next row.
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus(connectionName);
    }

    void sharedCanBeReplacedByATestRecorder() {
        // Overriding sendNotification alone is enough to stand in for the shared notifier.
        struct Recorder : DesktopNotifier {
            QStringList seen;
            void sendNotification(const QString& title, const QString&) override { seen << title; }
        } recorder;
        // Not owned: recorder lives on this stack frame, so it is unset before the frame ends.
        DesktopNotifier::setSharedForTesting(&recorder);
        DesktopNotifier::shared().sendNotification(QStringLiteral("t"), QStringLiteral("b"));
        DesktopNotifier::setSharedForTesting(nullptr);
        QCOMPARE(recorder.seen, QStringList{QStringLiteral("t")});
        // After the reset, shared() must hand back a notifier other than the recorder.
        QVERIFY(&DesktopNotifier::shared() != &recorder);
    }

private:
    std::unique_ptr<PrivateBus> m_bus;
};

QTEST_GUILESS_MAIN(TestDesktopNotifier)
#include "TestDesktopNotifier.moc"
