/*
 * Reads the desktop's color-scheme preference from the XDG settings portal over D-Bus and keeps it
 * current. start subscribes to SettingChanged, then sends an asynchronous ReadOne. A failed
 * ReadOne falls back to the older Read, unless the portal service is absent altogether. Replies
 * and signals both go through fromValue, which strips variant wrapping and maps the number to
 * Preference. They then go through apply, which emits preferenceChanged only on a real change.
 */
#include "platform/ColorSchemePortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");
// A first call may start the portal on demand; a session without one answers at once with an error.
constexpr int callTimeoutMs = 5000;

// Read wraps the value in one more variant than ReadOne; unwrap whatever nesting arrives.
QVariant unwrapped(QVariant value) {
    // Bounded at three layers. Each pass removes one wrapper, whether it comes as a QDBusVariant
    // or as a QDBusArgument still to be demarshalled, and the loop stops at the first plain value.
    for (int depth = 0; depth < 3; ++depth) {
        if (value.userType() == qMetaTypeId<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
        } else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const QDBusArgument argument = value.value<QDBusArgument>();
            // A QDBusArgument that holds no variant cannot be unwrapped further; it is returned as
            // it stands.
            if (argument.currentType() != QDBusArgument::VariantType)
                break;
            value = qdbus_cast<QDBusVariant>(argument).variant();
        } else {
            break;
        }
    }
    return value;
}

} // namespace

ColorSchemePortal::ColorSchemePortal(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus)) {}

ColorSchemePortal::Preference ColorSchemePortal::fromValue(const QVariant& value) {
    const QVariant plain = unwrapped(value);
    bool ok = false;
    const uint number = plain.toUInt(&ok);
    // Anything non-numeric or beyond the portal's three values counts as no preference; for
    // example, 1 gives preferDark, while 3 gives noPreference.
    if (!ok || number > 2)
        return Preference::noPreference;
    return static_cast<Preference>(number);
}

void ColorSchemePortal::start() {
    // Without a session bus nothing is subscribed or read, so the preference stays noPreference.
    if (!m_bus.isConnected())
        return;
    // The bus finds the slot by its parameter types' names; QDBusVariant's is known only once registered.
    qRegisterMetaType<QDBusVariant>();
    m_bus.connect(service, path, interface, QStringLiteral("SettingChanged"), this,
                  SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(QStringLiteral("ReadOne"));
}

void ColorSchemePortal::read(const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call << appearance << colorScheme;
    // The watcher is parented to this object, and the handler deletes it once the reply has been
    // handled.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        // Only a successful reply carrying an argument changes the preference; an error or an
        // empty reply leaves the current value in place.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            apply(fromValue(reply.arguments().constFirst()));
            return;
        }
        // Portals before version 2 have only Read.
        if (method == QLatin1String("ReadOne") &&
            reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
            read(QStringLiteral("Read"));
    });
}

void ColorSchemePortal::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    // The portal broadcasts every settings change; only appearance color-scheme matters here.
    if (group == appearance && key == colorScheme)
        apply(fromValue(value.variant()));
}

void ColorSchemePortal::apply(Preference preference) {
    // A repeated value, such as a SettingChanged carrying what was just read, emits nothing.
    if (preference == m_preference)
        return;
    m_preference = preference;
    Q_EMIT preferenceChanged();
}
