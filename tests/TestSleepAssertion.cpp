/*
 * Runs SleepAssertionManager against fake inhibit services on a private bus and checks which one
 * holds the inhibition: the portal first, the GNOME session manager when the portal refuses,
 * logind when neither session service exists, or none. Every fake records grants and releases in
 * one shared Calls, and FakeDesktop registers only the fakes a test asks for, each on its own
 * connection. Tests compare released against inhibited, so each fake writes the same string for a
 * grant and its release; logind releases are found by polling pipe read ends whenever released()
 * is called.
 */
#include "support/PrivateBus.h"
#include "upload/SleepAssertionManager.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QTest>
#include <QThread>

#include <poll.h>
#include <unistd.h>

#include <memory>

namespace {

const QString reasonText = QStringLiteral("Ferrywell 正在上传素材至 Google Drive");

// What the fake services saw.
struct Calls {
    // A release is recorded under the same string as its grant, so once everything is given back
    // released equals this list in the same order.
    QStringList inhibited; // one entry per inhibition granted: the handle, cookie or pipe
    QStringList released;
    QList<uint> flags;
    QStringList reasons;
    QStringList logindArgs; // what, mode
    // Counts error replies from a refusing portal; no grant is recorded for them.
    int refused = 0;
};

} // namespace

class FakeRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    FakeRequest(QString path, Calls* calls, QObject* parent)
        : QObject(parent), m_path(std::move(path)), m_calls(calls) {}

public Q_SLOTS:
    // Closing the request object is how a portal inhibition ends, so the call is recorded as a
    // release under the request path.
    void Close() { m_calls->released << m_path; }

private:
    QString m_path;
    Calls* m_calls;
};

class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
public:
    FakePortal(Calls* calls, bool refuses) : m_calls(calls), m_refuses(refuses) {}

public Q_SLOTS:
    QDBusObjectPath Inhibit(const QString& /*window*/, uint flags, const QVariantMap& options) {
        if (m_refuses) {
            ++m_calls->refused;
            sendErrorReply(QDBusError::NotSupported, QStringLiteral("no inhibit backend"));
            return {};
        }
        // The request path is built from the caller's unique name without its leading colon and
        // with dots as underscores, plus its handle_token: sender :1.42 with token t1 gives
        // .../request/1_42/t1.
        QString sender = message().service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        // Each grant exports its own FakeRequest, parented to the portal, at that path so the
        // manager's Close can reach it over the bus.
        connection().registerObject(path, new FakeRequest(path, m_calls, this), QDBusConnection::ExportAllSlots);
        m_calls->inhibited << path;
        m_calls->flags << flags;
        m_calls->reasons << options.value(QStringLiteral("reason")).toString();
        return QDBusObjectPath(path);
    }

private:
    Calls* m_calls;
    bool m_refuses;
};

class FakeGnomeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")
public:
    explicit FakeGnomeSession(Calls* calls) : m_calls(calls) {}

public Q_SLOTS:
    uint Inhibit(const QString& /*appId*/, uint /*xid*/, const QString& reason, uint flags) {
        // Cookies start at 1000 and grow with the count of all grants recorded so far, from any
        // fake, so a first grant gets 1000; Uninhibit records the number back as text to match.
        const uint cookie = 1000 + m_calls->inhibited.size();
        m_calls->inhibited << QString::number(cookie);
        m_calls->flags << flags;
        m_calls->reasons << reason;
        return cookie;
    }
    void Uninhibit(uint cookie) { m_calls->released << QString::number(cookie); }

private:
    Calls* m_calls;
};

// Hands out the write end of a pipe; the inhibition is released once every copy of it is closed, which the read
// end reports as a hang-up.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit FakeLogind(Calls* calls) : m_calls(calls) {}
    ~FakeLogind() override {
        for (int fd : m_readEnds)
            ::close(fd);
    }

    // Hang-ups seen so far are recorded as releases.
    void poll() {
        for (int i = 0; i < m_readEnds.size(); ++i) {
            pollfd p{m_readEnds[i], POLLIN, 0};
            const QString name = QStringLiteral("pipe%1").arg(i);
            // A zero timeout keeps the check from blocking; POLLHUP on read end i means every copy
            // of that write end is closed, and the name check keeps a hang-up from being recorded
            // twice.
            if (::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) && !m_calls->released.contains(name))
                m_calls->released << name;
        }
    }

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& /*who*/, const QString& why,
                                    const QString& mode) {
        int fds[2];
        // When no pipe can be made, an empty descriptor is returned and nothing is recorded.
        if (::pipe(fds) != 0)
            return {};
        m_readEnds << fds[0];
        // The local write end is closed right after, leaving only the handed-out copies, so the
        // hang-up comes as soon as the manager drops its own; kept open here, POLLHUP would never
        // appear.
        QDBusUnixFileDescriptor handed(fds[1]); // keeps its own copy
        ::close(fds[1]);
        m_calls->inhibited << QStringLiteral("pipe%1").arg(m_readEnds.size() - 1);
        m_calls->reasons << why;
        m_calls->logindArgs << what << mode;
        return handed;
    }

private:
    Calls* m_calls;
    QList<int> m_readEnds;
};

// absent registers no portal, refuses answers every Inhibit with an error, answers grants it.
enum class Portal { absent, refuses, answers };
Q_DECLARE_METATYPE(Portal)

// The fake services of one test, each on a connection of its own so that calls really cross the bus.
class FakeDesktop {
public:
    FakeDesktop(Portal portal, bool gnome, bool logind) {
        if (portal != Portal::absent)
            m_portal = std::make_unique<FakePortal>(&calls, portal == Portal::refuses);
        if (gnome)
            m_gnome = std::make_unique<FakeGnomeSession>(&calls);
        if (logind)
            m_logind = std::make_unique<FakeLogind>(&calls);
        // serve skips fakes that were not made, so an absent service has no owner on the bus at
        // all.
        serve(m_portal.get(), "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop");
        serve(m_gnome.get(), "org.gnome.SessionManager", "/org/gnome/SessionManager");
        serve(m_logind.get(), "org.freedesktop.login1", "/org/freedesktop/login1");
    }
    // Disconnecting drops the service names these connections own, so the next test's fakes can
    // register the same names.
    ~FakeDesktop() {
        for (const QString& name : std::as_const(m_connections))
            QDBusConnection::disconnectFromBus(name);
    }

    // Logind releases are hang-ups rather than calls, so they are polled here on each call;
    // QTRY_COMPARE keeps calling this until the pipes report them.
    QStringList released() {
        if (m_logind)
            m_logind->poll();
        return calls.released;
    }

    Calls calls;

private:
    void serve(QObject* object, const char* service, const char* path) {
        if (!object)
            return;
        // The counter keeps connection names unique across tests, since connectToBus with a name
        // already in use hands back that connection instead of a new one.
        const QString name = QStringLiteral("fake-%1-%2").arg(++s_serial).arg(QLatin1String(service));
        QDBusConnection bus =
            QDBusConnection::connectToBus(QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), name);
        QVERIFY(bus.registerObject(QLatin1String(path), object, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(QLatin1String(service)));
        m_connections << name;
    }

    static inline int s_serial = 0;
    std::unique_ptr<FakePortal> m_portal;
    std::unique_ptr<FakeGnomeSession> m_gnome;
    std::unique_ptr<FakeLogind> m_logind;
    QStringList m_connections;
};

class TestSleepAssertion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        m_bus = std::make_unique<PrivateBus>();
        if (!m_bus->isRunning())
            QSKIP("dbus-daemon is not available");
    }

    void firstAnsweringServiceHoldsTheInhibition_data() {
        QTest::addColumn<Portal>("portal");
        QTest::addColumn<bool>("gnome");
        QTest::addColumn<bool>("logind");
        QTest::addColumn<bool>("expectHeld");

        // Each row removes the service that answered in the row before, walking the chain down to
        // nothing.
        QTest::newRow("portal") << Portal::answers << true << true << true;
        QTest::newRow("portal refuses: GNOME") << Portal::refuses << true << true << true;
        QTest::newRow("no session service: logind") << Portal::absent << false << true << true;
        QTest::newRow("nothing answers") << Portal::absent << false << false << false;
    }
    void firstAnsweringServiceHoldsTheInhibition() {
        QFETCH(Portal, portal);
        QFETCH(bool, gnome);
        QFETCH(bool, logind);
        QFETCH(bool, expectHeld);
        FakeDesktop desktop(portal, gnome, logind);
        SleepAssertionManager manager(SleepInhibitor::create());

        manager.activate(reasonText);
        // The manager reports active as soon as it is asked, whether or not any service grants.
        QVERIFY(manager.isAssertionActive());
        if (!expectHeld) {
            // Silently nothing: the chain ends without an error and the manager still tracks its state.
            QTest::qWait(200);
            manager.deactivate();
            QVERIFY(!manager.isAssertionActive());
            QTest::qWait(100);
            QVERIFY(desktop.calls.inhibited.isEmpty());
            return;
        }
        QTRY_COMPARE(desktop.calls.inhibited.size(), 1);
        QCOMPARE(desktop.calls.reasons, QStringList{reasonText});
        // Only the logind row reaches logind, whose grant carries what and mode instead of flags.
        if (logind && portal != Portal::answers && !gnome)
            QCOMPARE(desktop.calls.logindArgs, (QStringList{QStringLiteral("idle"), QStringLiteral("block")}));
        else
            QCOMPARE(desktop.calls.flags, QList<uint>{4u}); // suspend only: the display may sleep
        // A refusing portal is asked exactly once before the chain moves on.
        QCOMPARE(desktop.calls.refused, portal == Portal::refuses ? 1 : 0);
        QCOMPARE(desktop.released(), QStringList{});

        manager.deactivate();
        QVERIFY(!manager.isAssertionActive());
        // Every grant must come back under the same string and in the same order; for logind this
        // waits for the pipe to hang up.
        QTRY_COMPARE(desktop.released(), desktop.calls.inhibited);
    }

    // The run takes it, pause gives it back, resume takes a new one, clean-up and cancel end it.
    void heldOnlyWhileTheRunIsActive() {
        FakeDesktop desktop(Portal::answers, false, false);
        SleepAssertionManager manager(SleepInhibitor::create());

        manager.activate(reasonText);
        // A second activate while active is dropped, reason and all; the wait after the first
        // grant checks that no late second request arrives.
        manager.activate(QStringLiteral("second reason is ignored"));
        QTRY_COMPARE(desktop.calls.inhibited.size(), 1);
        QTest::qWait(50);
        QCOMPARE(desktop.calls.inhibited.size(), 1);
        QCOMPARE(desktop.calls.reasons, QStringList{reasonText});

        manager.deactivate(); // pause
        QTRY_COMPARE(desktop.released(), desktop.calls.inhibited);
        manager.deactivate(); // cancel while paused: nothing more to end
        QVERIFY(!manager.isAssertionActive());

        manager.activate(reasonText); // resume
        QTRY_COMPARE(desktop.calls.inhibited.size(), 2);
        // Resuming asks for a fresh grant: the portal path embeds the handle token, so equal paths
        // would mean a reused token.
        QVERIFY(desktop.calls.inhibited[0] != desktop.calls.inhibited[1]);
        QCOMPARE(desktop.released().size(), 1);

        manager.deactivate(); // clean-up at the end of the run
        QTRY_COMPARE(desktop.released(), desktop.calls.inhibited);
    }

    // A run that fails at once ends the inhibition before the bus has answered; the late grant is given back and
    // nothing further down the chain is asked.
    void endedBeforeTheServiceAnswered() {
        FakeDesktop desktop(Portal::answers, true, true);
        SleepAssertionManager manager(SleepInhibitor::create());
        manager.activate(reasonText);
        // Both calls run before the event loop turns, so deactivate comes before any reply can
        // arrive.
        manager.deactivate();
        QTRY_COMPARE(desktop.calls.inhibited.size(), 1);
        QTRY_COMPARE(desktop.released(), desktop.calls.inhibited);
        QTest::qWait(100);
        QCOMPARE(desktop.calls.inhibited.size(), 1);
    }

    void activatedFromAnotherThread() {
        FakeDesktop desktop(Portal::answers, false, false);
        SleepAssertionManager manager(SleepInhibitor::create());
        // The worker has finished before the test looks for the grant, which must still arrive and
        // then be released from the test thread.
        std::unique_ptr<QThread> worker(QThread::create([&manager] { manager.activate(reasonText); }));
        worker->start();
        QVERIFY(worker->wait(5000));
        QTRY_COMPARE(desktop.calls.inhibited.size(), 1);
        manager.deactivate();
        QTRY_COMPARE(desktop.released(), desktop.calls.inhibited);
    }

private:
    std::unique_ptr<PrivateBus> m_bus;
};

QTEST_GUILESS_MAIN(TestSleepAssertion)
#include "TestSleepAssertion.moc"
