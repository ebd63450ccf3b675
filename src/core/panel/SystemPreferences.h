#pragma once

#include <QObject>
#include <QString>

class LocalizationManager;

// The preferences that belong to this machine rather than to the Google account: starting the app at login, and
// where the secrets live (the system keyring, or the owner-only file a keyring-less station chose).
class SystemPreferences : public QObject {
    Q_OBJECT
    // Read from the autostart entry itself, so a change made elsewhere shows after refresh().
    Q_PROPERTY(bool startAtLogin READ startAtLogin WRITE setStartAtLogin NOTIFY startAtLoginChanged)
    Q_PROPERTY(QString secretStorageText READ secretStorageText NOTIFY secretStorageTextChanged)

public:
    explicit SystemPreferences(QObject* parent = nullptr);
    explicit SystemPreferences(LocalizationManager& loc, QObject* parent = nullptr);

    bool startAtLogin() const;
    // Writes or removes the entry; a failure leaves the switch as the entry is.
    void setStartAtLogin(bool enabled);
    QString secretStorageText() const;

    // Reads both again; runs each time the preferences are shown.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void startAtLoginChanged();
    void secretStorageTextChanged();

private:
    LocalizationManager& m_loc;
};
