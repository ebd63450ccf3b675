#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// A dbus-daemon of our own for one test process. Construct it before the first QDBusConnection use: it points
// DBUS_SESSION_BUS_ADDRESS (and, when asked, DBUS_SYSTEM_BUS_ADDRESS) at itself, so neither the real desktop
// session nor the host's system services are touched.
class PrivateBus {
public:
    enum class AlsoSystemBus { no, yes };

    explicit PrivateBus(AlsoSystemBus alsoSystem = AlsoSystemBus::yes);
    ~PrivateBus();

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};
