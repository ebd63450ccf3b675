/*
 * Holds off idle sleep through the first of three D-Bus services that answers: the desktop portal,
 * GNOME's session manager, then logind. Each inhibition shares an InhibitionState between its
 * owner and the acquiring coroutine, and construction and destruction post their work to the main
 * thread. release marks the state as released and gives back whatever the backend holds. acquire
 * checks that mark between attempts, so an inhibition that ended early stops trying and returns
 * anything that arrived late.
 */
#include "platform/SleepInhibitor.h"

#include "common/AppIdentity.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusUnixFileDescriptor>
#include <QLoggingCategory>
#include <QPointer>
#include <QUuid>

#include <functional>

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroTask>

Q_LOGGING_CATEGORY(lcSleep, "tidemark.sleep", QtWarningMsg)

namespace {

// A first call may start the portal service on demand, which takes a moment.
constexpr int callTimeoutMs = 10000;
// Suspend, in both the portal's and GNOME's flag sets.
constexpr uint suspendFlag = 4;

// Everything here runs on the application's main thread, where the bus replies arrive.
struct InhibitionState {
    // The backend tells release how to give the inhibition back. release then resets it to none,
    // so a second release sends nothing.
    enum class Backend { none, portal, gnome, logind };

    bool released = false;
    Backend backend = Backend::none;
    // The portal's request object path, which is closed to end the inhibition.
    QString portalRequest;
    // The cookie from GNOME's Inhibit, which is handed back to Uninhibit.
    uint gnomeCookie = 0;
    QDBusUnixFileDescriptor logindDescriptor;

    // Calls are sent without waiting for a reply. released is set first, so an acquire still
    // waiting sees it.
    void release() {
        released = true;
        switch (backend) {
        case Backend::portal: {
            auto close = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"), portalRequest,
                                                        QStringLiteral("org.freedesktop.portal.Request"),
                                                        QStringLiteral("Close"));
            QDBusConnection::sessionBus().send(close);
            break;
        }
        case Backend::gnome: {
            auto uninhibit = QDBusMessage::createMethodCall(
                QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
                QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Uninhibit"));
            uninhibit << gnomeCookie;
            QDBusConnection::sessionBus().send(uninhibit);
            break;
        }
        case Backend::logind:
            // logind ends the inhibition when the last copy of its descriptor is closed.
            logindDescriptor = QDBusUnixFileDescriptor();
            break;
        case Backend::none:
            break;
        }
        backend = Backend::none;
    }
};

QCoro::Task<QDBusMessage> callAsync(QDBusConnection bus, QDBusMessage message) {
    // A disconnected bus gives an error message at once instead of a call, and acquire moves on to
    // the next service.
    if (!bus.isConnected())
        co_return QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.Disconnected"), QString());
    const QDBusPendingCall pending = bus.asyncCall(message, callTimeoutMs);
    co_return co_await pending;
}

// A reply counts only when it is a method return with the expected signature: "o" (object path)
// from the portal, "u" from GNOME and "h" (Unix descriptor) from logind.
bool answered(const QDBusMessage& reply, const char* signature) {
    return reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String(signature);
}

// Tries the portal, then GNOME's session manager, then logind; the first that answers holds the inhibition.
QCoro::Task<> acquire(std::shared_ptr<InhibitionState> state, QString reason) {
    using Backend = InhibitionState::Backend;
    {
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
        // The handle_token makes the portal's request object path unique to this call.
        const QString token = QStringLiteral("tidemark_") + QUuid::createUuid().toString(QUuid::Id128);
        // The empty string is the portal's parent window identifier.
        call << QString() << suspendFlag
             << QVariantMap{{QStringLiteral("reason"), reason}, {QStringLiteral("handle_token"), token}};
        const QDBusMessage reply = co_await callAsync(QDBusConnection::sessionBus(), call);
        if (answered(reply, "o")) {
            state->backend = Backend::portal;
            state->portalRequest = reply.arguments().constFirst().value<QDBusObjectPath>().path();
        } else {
            qCDebug(lcSleep) << "portal:" << reply.errorName();
        }
    }
    // Each later service is tried only while nothing holds the inhibition and the owner has not
    // ended it.
    if (state->backend == Backend::none && !state->released) {
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
            QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Inhibit"));
        // The 0 is the toplevel window id, meaning none.
        call << AppIdentity::displayName() << 0u << reason << suspendFlag;
        const QDBusMessage reply = co_await callAsync(QDBusConnection::sessionBus(), call);
        if (answered(reply, "u")) {
            state->backend = Backend::gnome;
            state->gnomeCookie = reply.arguments().constFirst().toUInt();
        } else {
            qCDebug(lcSleep) << "session manager:" << reply.errorName();
        }
    }
    if (state->backend == Backend::none && !state->released) {
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        // "idle" holds off only the suspend of an idle session; a "sleep" lock would refuse the one the user asks for.
        call << QStringLiteral("idle") << AppIdentity::displayName() << reason << QStringLiteral("block");
        const QDBusMessage reply = co_await callAsync(QDBusConnection::systemBus(), call);
        if (answered(reply, "h")) {
            state->backend = Backend::logind;
            state->logindDescriptor = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
        } else {
            qCDebug(lcSleep) << "logind:" << reply.errorName();
        }
    }
    // Ended while we waited for an answer: give back what we just got.
    if (state->released)
        state->release();
}

// AutoConnection runs the work directly when called on the application's thread and queues it
// there otherwise.
void onMainThread(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return; // no event loop, no bus replies: nothing can be held
    QMetaObject::invokeMethod(app, std::move(work), Qt::AutoConnection);
}

class LinuxInhibition : public SleepInhibitor::Inhibition {
public:
    explicit LinuxInhibition(const QString& reason) : m_state(std::make_shared<InhibitionState>()) {
        // The lambda holds its own reference to the state, which keeps it alive while acquire
        // awaits replies, even after this object is gone.
        onMainThread([state = m_state, reason] { acquire(state, reason); });
    }
    ~LinuxInhibition() override {
        // Release is posted with a copy of the state pointer, since this object is destroyed
        // before the posted work runs.
        onMainThread([state = m_state] { state->release(); });
    }

private:
    std::shared_ptr<InhibitionState> m_state;
};

class LinuxSleepInhibitor : public SleepInhibitor {
public:
    std::unique_ptr<Inhibition> inhibit(const QString& reason) override {
        return std::make_unique<LinuxInhibition>(reason);
    }
};

} // namespace

std::unique_ptr<SleepInhibitor> SleepInhibitor::create() {
    return std::make_unique<LinuxSleepInhibitor>();
}
