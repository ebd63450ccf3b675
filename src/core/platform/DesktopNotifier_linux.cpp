#include "platform/DesktopNotifier.h"

#include "common/AppIdentity.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace {

// org.freedesktop.Notifications on the session bus.
class FreedesktopNotifier : public DesktopNotifier {
public:
    void sendNotification(const QString& title, const QString& body) override { post(title, body); }

private:
    static QDBusMessage call(const QString& method) {
        return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                              QStringLiteral("/org/freedesktop/Notifications"),
                                              QStringLiteral("org.freedesktop.Notifications"), method);
    }

    QCoro::Task<> post(QString title, QString body) {
        const std::weak_ptr<bool> alive = m_alive;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            fallBack(title, body);
            co_return;
        }
        if (!m_capabilities) {
            const QDBusPendingCall pending = bus.asyncCall(call(QStringLiteral("GetCapabilities")));
            const QDBusMessage reply = co_await pending;
            if (alive.expired())
                co_return;
            if (reply.type() != QDBusMessage::ReplyMessage) {
                fallBack(title, body);
                co_return;
            }
            m_capabilities = reply.arguments().value(0).toStringList();
        }
        // A server that reads markup would take "<" or "&" in a file name as markup.
        const QString shownBody = m_capabilities->contains(QStringLiteral("body-markup")) ? body.toHtmlEscaped() : body;
        QDBusMessage notify = call(QStringLiteral("Notify"));
        const QVariantMap hints{
            {QStringLiteral("desktop-entry"), AppIdentity::desktopFileId()},
            {QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
        };
        notify << AppIdentity::displayName() << 0u << AppIdentity::desktopFileId() << title << shownBody
               << QStringList() << hints << -1;
        const QDBusPendingCall pending = bus.asyncCall(notify);
        const QDBusMessage reply = co_await pending;
        if (alive.expired())
            co_return;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            m_capabilities.reset(); // the service may come back, with other capabilities
            fallBack(title, body);
        }
    }

    std::optional<QStringList> m_capabilities;
    // Replies may arrive after the notifier is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace

std::unique_ptr<DesktopNotifier> DesktopNotifier::create() {
    return std::make_unique<FreedesktopNotifier>();
}
