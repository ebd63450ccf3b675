/*
 * Exports this object on the given bus, at the portal's object path and under its well-known name,
 * as the Settings interface. It answers Read and ReadOne only for the appearance color-scheme key.
 * Other settings get a NotFound error reply, and ReadOne can be switched to reply UnknownMethod.
 * setColorScheme stores the value and broadcasts SettingChanged, so a listener learns the change
 * without polling. The destructor gives up the name before removing the object.
 */
#include "support/FakeSettingsPortal.h"

#include <QDBusMessage>

namespace {
const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
} // namespace

FakeSettingsPortal::FakeSettingsPortal(QDBusConnection bus, uint colorScheme, bool hasReadOne)
    : m_bus(std::move(bus)), m_colorScheme(colorScheme), m_hasReadOne(hasReadOne) {
    // The name is claimed only after the object is in place; && skips registerService when
    // registerObject fails, and isRegistered reports both.
    m_registered = m_bus.registerObject(path, this, QDBusConnection::ExportAllSlots) && m_bus.registerService(service);
}

FakeSettingsPortal::~FakeSettingsPortal() {
    m_bus.unregisterService(service);
    m_bus.unregisterObject(path);
}

void FakeSettingsPortal::setColorScheme(uint colorScheme) {
    m_colorScheme = colorScheme;
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Settings"),
                                                     QStringLiteral("SettingChanged"));
    // Arguments follow SettingChanged's shape: namespace, key, then the value wrapped in
    // QDBusVariant so it is marshalled as a variant.
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(m_colorScheme));
    m_bus.send(signal);
}

// For an unknown setting, sends the NotFound error as the reply to the caller's message and
// returns false. The slot then returns an empty variant.
bool FakeSettingsPortal::known(const QString& group, const QString& key, const QDBusMessage& message) const {
    if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
        return true;
    m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                        QStringLiteral("Requested setting not found")));
    return false;
}

// The value wrapped in one more variant than ReadOne gives, as the old method does.
QDBusVariant FakeSettingsPortal::Read(const QString& group, const QString& key, const QDBusMessage& message) {
    if (!known(group, key, message))
        return {};
    // One extra variant layer compared with ReadOne. For example, scheme 1 arrives as a variant
    // holding a variant holding uint 1, while ReadOne gives a variant holding uint 1.
    return QDBusVariant(QVariant::fromValue(QDBusVariant(m_colorScheme)));
}

QDBusVariant FakeSettingsPortal::ReadOne(const QString& group, const QString& key, const QDBusMessage& message) {
    // With ReadOne switched off, the caller gets UnknownMethod, so a client can be tested for
    // falling back to Read.
    if (!m_hasReadOne) {
        m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                            QStringLiteral("No such method ReadOne")));
        return {};
    }
    if (!known(group, key, message))
        return {};
    return QDBusVariant(m_colorScheme);
}
