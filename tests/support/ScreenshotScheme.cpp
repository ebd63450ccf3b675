/*
 * Starts a private session bus, leaving the system bus alone. It serves the settings portal on one
 * named connection and installs a shared Appearance on another, so the app learns the colour
 * scheme over D-Bus. The portal values follow the appearance color-scheme setting: 1 prefers dark,
 * 2 prefers light. The destructor tears things down in reverse: it drops the shared Appearance,
 * then the portal, then both connections.
 */
#include "support/ScreenshotScheme.h"

#include "Appearance.h"

#include "support/FakeSettingsPortal.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>

ScreenshotScheme::ScreenshotScheme()
    : m_dark(qEnvironmentVariable("TIDEMARK_SCREENSHOT_SCHEME") == QLatin1String("dark")),
      m_bus(std::make_unique<PrivateBus>(PrivateBus::AlsoSystemBus::no)) {
    // Without a running bus there is no portal, so isReady stays false and setDark only changes
    // the flag.
    if (!m_bus->isRunning())
        return;
    // Two connections with their own names make the portal and the app separate peers on the bus,
    // as they are on a desktop.
    const QDBusConnection portalSide = QDBusConnection::connectToBus(m_bus->address(), QStringLiteral("portal"));
    m_portal = std::make_unique<FakeSettingsPortal>(portalSide, m_dark ? 1 : 2);
    const QDBusConnection appSide = QDBusConnection::connectToBus(m_bus->address(), QStringLiteral("app"));
    Appearance::setSharedForTesting(std::make_unique<Appearance>(appSide));
}

ScreenshotScheme::~ScreenshotScheme() {
    Appearance::setSharedForTesting(nullptr);
    m_portal.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
}

bool ScreenshotScheme::isReady() const {
    // True only once Appearance agrees with the requested scheme, which lets a test poll it until
    // the portal's answer has arrived.
    return m_portal && m_portal->isRegistered() && Appearance::shared().isDark() == m_dark;
}

void ScreenshotScheme::setDark(bool dark) {
    m_dark = dark;
    if (m_portal)
        m_portal->setColorScheme(dark ? 1 : 2);
}

// Reads the environment rather than m_dark, so a setDark call during the run does not change
// screenshot names. For example, dark at scale 2 gives "-dark@2x".
QString ScreenshotScheme::suffix() {
    QString result;
    if (qEnvironmentVariable("TIDEMARK_SCREENSHOT_SCHEME") == QLatin1String("dark"))
        result += QStringLiteral("-dark");
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2"))
        result += QStringLiteral("@2x");
    return result;
}
