#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

class QDBusMessage;

// The desktop's light/dark preference as the XDG settings portal publishes it (org.freedesktop.appearance
// color-scheme), read once at start and followed live through SettingChanged. Where no portal answers, the
// preference stays noPreference and the caller falls back to what it can see (the palette).
class ColorSchemePortal : public QObject {
    Q_OBJECT
public:
    // The portal's own values.
    enum class Preference { noPreference = 0, preferDark = 1, preferLight = 2 };
    Q_ENUM(Preference)

    explicit ColorSchemePortal(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Asks the portal; the answer arrives later through preferenceChanged.
    void start();
    Preference preference() const { return m_preference; }

    static Preference fromValue(const QVariant& value);

Q_SIGNALS:
    void preferenceChanged();

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& method);
    void apply(Preference preference);

    QDBusConnection m_bus;
    Preference m_preference = Preference::noPreference;
};
