#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

// The settings portal's appearance part, served on a bus of the test's own: Read, ReadOne (unless switched off, as
// on portals before version 2) and SettingChanged when the color scheme changes.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    FakeSettingsPortal(QDBusConnection bus, uint colorScheme, bool hasReadOne = true);
    ~FakeSettingsPortal() override;

    bool isRegistered() const { return m_registered; }
    // Changes the value and announces it, as the portal does when the user switches the desktop's style.
    void setColorScheme(uint colorScheme);

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& message);
    QDBusVariant ReadOne(const QString& group, const QString& key, const QDBusMessage& message);

private:
    bool known(const QString& group, const QString& key, const QDBusMessage& message) const;

    QDBusConnection m_bus;
    uint m_colorScheme;
    bool m_hasReadOne;
    bool m_registered = false;
};
