/*
 * Launches dbus-daemon with the session configuration, kept in the foreground, printing its
 * address on stdout (fd 1). The first line read is taken as the bus address and exported in the
 * environment. Any failure on the way leaves the address empty, so isRunning is false and the
 * environment is untouched.
 */
#include "support/PrivateBus.h"

PrivateBus::PrivateBus(AlsoSystemBus alsoSystem) {
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(5000))
        return;
    // Waits until a whole line is buffered, or until no output comes for 5 seconds; after a
    // timeout readLine returns what little there is, or nothing.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    if (alsoSystem == AlsoSystemBus::yes)
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
}

PrivateBus::~PrivateBus() {
    // SIGTERM first, SIGKILL if the daemon is still alive after 3 seconds, then a last wait to
    // reap it.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000))
            m_daemon.kill();
        m_daemon.waitForFinished(1000);
    }
}
