#include "platform/DesktopNotifier.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QTest>

class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotificationServer(QStringList capabilities) : m_capabilities(std::move(capabilities)) {}

    struct Notice {
        QString appName, icon, summary, body;
        QVariantMap hints;
        int timeout;
    };
    QList<Notice> received;

public Q_SLOTS:
    QStringList GetCapabilities() { return m_capabilities; }
    uint Notify(const QString& appName, uint /*replacesId*/, const QString& icon, const QString& summary,
                const QString& body, const QStringList& /*actions*/, const QVariantMap& hints, int timeout) {
        received.append({appName, icon, summary, body, hints, timeout});
        return received.size();
    }

private:
    QStringList m_capabilities;
};

class TestDesktopNotifier : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        m_bus = std::make_unique<PrivateBus>();
        if (!m_bus->isRunning())
            QSKIP("dbus-daemon is not available");
    }

    void notificationReachesTheServerOrTheFallback_data() {
        QTest::addColumn<bool>("serverRuns");
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QString>("expectedBody");

        const QString body = QStringLiteral("成功上传 2 个文件 <DJI_0001 & DJI_0002>");
        QTest::newRow("plain text server")
            << true << QStringList{QStringLiteral("body"), QStringLiteral("sound")} << body;
        QTest::newRow("markup server: body escaped")
            << true << QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
            << QStringLiteral("成功上传 2 个文件 &lt;DJI_0001 &amp; DJI_0002&gt;");
        QTest::newRow("no notification service") << false << QStringList{} << QString();
    }
    void notificationReachesTheServerOrTheFallback() {
        QFETCH(bool, serverRuns);
        QFETCH(QStringList, capabilities);
        QFETCH(QString, expectedBody);
        const QString title = QStringLiteral("同步完成");
        const QString body = QStringLiteral("成功上传 2 个文件 <DJI_0001 & DJI_0002>");

        FakeNotificationServer server(capabilities);
        const QString connectionName = QStringLiteral("notifications-%1").arg(QTest::currentDataTag());
        if (serverRuns) {
            QDBusConnection bus = QDBusConnection::connectToBus(m_bus->address(), connectionName);
            QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                       QDBusConnection::ExportAllSlots));
            QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
        }

        std::unique_ptr<DesktopNotifier> notifier = DesktopNotifier::create();
        QStringList fallback;
        notifier->setFallback([&](const QString& t, const QString& b) { fallback << t << b; });
        notifier->sendNotification(title, body);

        if (serverRuns) {
            QTRY_COMPARE(server.received.size(), 1);
            const auto& notice = server.received.first();
            QCOMPARE(notice.appName, QStringLiteral("Tidemark"));
            QCOMPARE(notice.summary, title);
            QCOMPARE(notice.body, expectedBody);
            QCOMPARE(notice.hints.value(QStringLiteral("sound-name")).toString(),
                     QStringLiteral("message-new-instant"));
            QVERIFY(!notice.icon.isEmpty());
            QVERIFY(fallback.isEmpty());
            QDBusConnection::disconnectFromBus(connectionName);
        } else {
            QTRY_COMPARE(fallback, (QStringList{title, body}));
        }
    }

    void sharedCanBeReplacedByATestRecorder() {
        struct Recorder : DesktopNotifier {
            QStringList seen;
            void sendNotification(const QString& title, const QString&) override { seen << title; }
        } recorder;
        DesktopNotifier::setSharedForTesting(&recorder);
        DesktopNotifier::shared().sendNotification(QStringLiteral("t"), QStringLiteral("b"));
        DesktopNotifier::setSharedForTesting(nullptr);
        QCOMPARE(recorder.seen, QStringList{QStringLiteral("t")});
        QVERIFY(&DesktopNotifier::shared() != &recorder);
    }

private:
    std::unique_ptr<PrivateBus> m_bus;
};

QTEST_GUILESS_MAIN(TestDesktopNotifier)
#include "TestDesktopNotifier.moc"
