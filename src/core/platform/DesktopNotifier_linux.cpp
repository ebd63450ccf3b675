/*
 * Implements DesktopNotifier over the freedesktop notification service on the session bus. post
 * fetches and caches the server's capabilities, then sends Notify. It offers buttons only where
 * the server supports actions, and escapes the body for servers that read markup. The returned
 * notification id maps to the notice's onAction in ActionListener, whose slots are driven by the
 * server's ActionInvoked and NotificationClosed signals. A missing bus or a failed call sends the
 * text, with its hint, to the fallback.
 */
#include "platform/DesktopNotifier.h"

#include "common/AppIdentity.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroTask>

#include <QHash>
#include <QObject>

#include <memory>
#include <optional>

namespace {

// The server's signals: which button of which notice was pressed, and which notices are gone.
class ActionListener : public QObject {
    Q_OBJECT

public:
    QHash<uint, std::function<void(const QString&)>> pending;

public Q_SLOTS:
    void actionInvoked(uint id, const QString& key) {
        // value() gives an empty function for an unknown id, such as a notice posted without
        // buttons, so nothing runs.
        const auto handler = pending.value(id);
        if (handler)
            handler(key);
    }
    // Closing drops the handler, so the table holds only notices still on screen; the reason makes
    // no difference.
    void notificationClosed(uint id, uint /*reason*/) { pending.remove(id); }
};

// org.freedesktop.Notifications on the session bus.
class FreedesktopNotifier : public DesktopNotifier {
public:
    // A plain notification is a notice with no actions, no hint and no handler.
    void sendNotification(const QString& title, const QString& body) override { post({title, body, {}, {}, {}}); }
    void sendNotice(const Notice& notice) override { post(notice); }

private:
    static QDBusMessage call(const QString& method) {
        return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                              QStringLiteral("/org/freedesktop/Notifications"),
                                              QStringLiteral("org.freedesktop.Notifications"), method);
    }

    void listen(QDBusConnection& bus) {
        // Subscribes only once; a failed connect leaves m_listening false, so the next notice with
        // buttons tries again.
        if (m_listening)
            return;
        const QString service = QStringLiteral("org.freedesktop.Notifications");
        const QString path = QStringLiteral("/org/freedesktop/Notifications");
        m_listening = bus.connect(service, path, service, QStringLiteral("ActionInvoked"), &m_listener,
                                  SLOT(actionInvoked(uint, QString))) &&
                      bus.connect(service, path, service, QStringLiteral("NotificationClosed"), &m_listener,
                                  SLOT(notificationClosed(uint, uint)));
    }

    // The notice is taken by value because the coroutine outlives the caller's frame across its
    // awaits.
    QCoro::Task<> post(Notice notice) {
        const QString title = notice.title;
        QString body = notice.body;
        // What a fallback without buttons shows.
        const QString plainBody =
            notice.withoutActionsHint.isEmpty() ? body : body + QLatin1Char('\n') + notice.withoutActionsHint;
        // A weak copy is taken before any await. After each await, an expired copy means this
        // notifier was destroyed and no member may be touched.
        const std::weak_ptr<bool> alive = m_alive;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            fallBack(title, plainBody);
            co_return;
        }
        // The capabilities are asked for once, then cached until a Notify fails.
        if (!m_capabilities) {
            const QDBusPendingCall pending = bus.asyncCall(call(QStringLiteral("GetCapabilities")));
            const QDBusMessage reply = co_await pending;
            if (alive.expired())
                co_return;
            if (reply.type() != QDBusMessage::ReplyMessage) {
                fallBack(title, plainBody);
                co_return;
            }
            m_capabilities = reply.arguments().value(0).toStringList();
        }
        // Buttons need both actions on the notice and the server's actions capability; otherwise
        // the hint is appended to the body instead.
        const bool buttons = !notice.actions.isEmpty() && m_capabilities->contains(QStringLiteral("actions"));
        if (!buttons && !notice.withoutActionsHint.isEmpty())
            body += QLatin1Char('\n') + notice.withoutActionsHint;
        QStringList actions;
        if (buttons) {
            listen(bus);
            for (const Action& action : std::as_const(notice.actions))
                actions << action.key << action.label;
        }
        // A server that reads markup would take "<" or "&" in a file name as markup.
        const QString shownBody = m_capabilities->contains(QStringLiteral("body-markup")) ? body.toHtmlEscaped() : body;
        QDBusMessage notify = call(QStringLiteral("Notify"));
        const QVariantMap hints{
            {QStringLiteral("desktop-entry"), AppIdentity::desktopFileId()},
            {QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
        };
        // Notify's arguments, in order: app name, replaces id 0 for a new notice, icon, summary,
        // body, action key and label pairs, hints, and timeout -1 for the server's default.
        notify << AppIdentity::displayName() << 0u << AppIdentity::desktopFileId() << title << shownBody << actions
               << hints << -1;
        const QDBusPendingCall pending = bus.asyncCall(notify);
        const QDBusMessage reply = co_await pending;
        if (alive.expired())
            co_return;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            m_capabilities.reset(); // the service may come back, with other capabilities
            fallBack(title, plainBody);
            co_return;
        }
        // The reply's first argument is the notification id, which ActionInvoked later reports
        // with the pressed key.
        if (buttons && notice.onAction)
            m_listener.pending.insert(reply.arguments().value(0).toUInt(), notice.onAction);
    }

    // Unset until the first successful GetCapabilities, and reset after a failed Notify.
    std::optional<QStringList> m_capabilities;
    ActionListener m_listener;
    bool m_listening = false;
    // Replies may arrive after the notifier is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace

std::unique_ptr<DesktopNotifier> DesktopNotifier::create() {
    return std::make_unique<FreedesktopNotifier>();
}

#include "DesktopNotifier_linux.moc"
